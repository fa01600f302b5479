/*
 * Shows a list of attribute names with their descriptions and narrows it by a search text.
 * SetAttributes stores the full lists, SearchEditChange filters them into the Shown lists, and
 * Fill rebuilds the list store from whichever pair it is given. Each row keeps the raw name for
 * GetSelectedAttribute beside the display text that is shown. FormShow reapplies the kept search
 * text to the current lists. Button1 or a left double click closes with OK only when a row is
 * selected.
 */
#include "attrform.h"

#include <cctype>

#include "platform/textcodec.h"

TAttributeForm *AttributeForm = nullptr;

namespace {

// Upper-cases byte by byte; the cast to unsigned char keeps bytes above 127 valid for
// std::toupper. Example: "OilTemp" gives "OILTEMP".
std::string Upper(std::string S) {
  for (char &C : S)
    C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

Gtk::TreeViewColumn *FixedColumn(Gtk::TreeView &View, int Index, int Width) {
  Gtk::TreeViewColumn *Column = View.get_column(Index);
  // Fixed sizing holds the given width instead of following the content, and resizable still lets
  // the user drag it.
  Column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  Column->set_fixed_width(Width);
  Column->set_resizable(true);
  return Column;
}

} // namespace

TAttributeForm::TAttributeForm()
    : kvx::TForm("AttributeForm"), Label1(Find<Gtk::Label>("Label1")),
      SearchEdit(Find<Gtk::Entry>("SearchEdit")), ListView1(Find<Gtk::TreeView>("ListView1")),
      Button1(Find<Gtk::Button>("Button1")), Button2(Find<Gtk::Button>("Button2")),
      FStore(Gtk::ListStore::create(FCols)) {
  ListView1->set_model(FStore);
  ListView1->append_column("Short Name", FCols.Shown);
  ListView1->append_column("Description", FCols.Description);
  FixedColumn(*ListView1, 0, 200);
  FixedColumn(*ListView1, 1, 303);
  ListView1->get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  // A double click anywhere in the list, on an item or not.
  ListView1->signal_button_press_event().connect(
      [this](GdkEventButton *E) {
        if (E->type == GDK_2BUTTON_PRESS && E->button == 1)
          ListView1DblClick();
        // Returning false lets the view's own handling still select the clicked row.
        return false;
      },
      false);
  SearchEdit->signal_changed().connect(sigc::mem_fun(*this, &TAttributeForm::SearchEditChange));
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TAttributeForm::CloseWithChoice));
  Button2->signal_clicked().connect([this] { SetModalResult(kvx::mrCancel); });
}

void TAttributeForm::Fill(const std::vector<std::string> &Names,
                          const std::vector<std::string> &Descriptions) {
  // Detached while it fills, so the view redraws once.
  ListView1->unset_model();
  FStore->clear();
  for (std::size_t I = 0; I < Names.size(); ++I) {
    auto Row = FStore->append();
    // The raw name, which GetSelectedAttribute returns; Shown holds only its display text.
    Row->set_value(FCols.Name, Names[I]);
    Row->set_value(FCols.Shown, kvx::DisplayText(Names[I]));
    // A name past the end of Descriptions gets an empty description.
    Row->set_value(FCols.Description,
                   I < Descriptions.size() ? kvx::DisplayText(Descriptions[I]) : std::string());
  }
  ListView1->set_model(FStore);
}

void TAttributeForm::SetAttributes(const std::vector<std::string> &Names,
                                   const std::vector<std::string> &Descriptions) {
  AllNames = Names;
  AllDescriptions = Descriptions;
  Fill(AllNames, AllDescriptions);
}

void TAttributeForm::SearchEditChange() {
  std::string S = SearchEdit->get_text();
  if (S.empty()) {
    Fill(AllNames, AllDescriptions);
    return;
  }
  std::string Wanted = Upper(S);
  ShownNames.clear();
  ShownDescriptions.clear();
  for (std::size_t I = 0; I < AllNames.size(); ++I) {
    const std::string &Description = I < AllDescriptions.size() ? AllDescriptions[I] : "";
    // Matches anywhere in the name or the description without case, so "temp" keeps "OilTemp".
    if (Upper(AllNames[I]).find(Wanted) != std::string::npos ||
        Upper(Description).find(Wanted) != std::string::npos) {
      ShownNames.push_back(AllNames[I]);
      ShownDescriptions.push_back(Description);
    }
  }
  Fill(ShownNames, ShownDescriptions);
}

void TAttributeForm::FormShow() {
  SearchEditChange();
  SearchEdit->grab_focus();
  // Selects all the kept text, so that typing replaces it.
  SearchEdit->select_region(0, -1);
}

std::string TAttributeForm::GetSelectedAttribute() const {
  auto Selected = ListView1->get_selection()->get_selected();
  return Selected ? Selected->get_value(FCols.Name) : std::string();
}

void TAttributeForm::CloseWithChoice() {
  SetModalResult(GetSelectedAttribute().empty() ? kvx::mrCancel : kvx::mrOK);
}

void TAttributeForm::ListView1DblClick() { CloseWithChoice(); }
