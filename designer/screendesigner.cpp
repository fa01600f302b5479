// The designer window itself: its controls and grids, the load chain when it
// is shown, following the controller's page, the font upload and the log.
#include "screendesigner.h"

#include "app/backup.h"
#include "app/commandqueue.h"
#include "app/main.h"
#include "designer/definitions.h"
#include "designer/editcomposites.h"
#include "designer/encodermodes.h"
#include "platform/dialogs.h"
#include "platform/localfile.h"
#include "protocol/cmdthread.h"

// Null until assigned elsewhere; the layout window reads GaugeGrid through it.
TScreenDesigner *ScreenDesigner = nullptr;

namespace {

// Sets the label, connects Click only when one is given, and appends the item, so a menu's items
// appear in the order of the calls.
void AddItem(Gtk::Menu &Menu, Gtk::MenuItem &Item, const char *Label, std::function<void()> Click) {
  Item.set_label(Label);
  if (Click)
    Item.signal_activate().connect(std::move(Click));
  Menu.append(Item);
}

} // namespace

// Binds every control by its name in the form's definition, then sets up the grids, the three
// popup menus and all handlers; nothing is sent to the controller here.
TScreenDesigner::TScreenDesigner()
    : kvx::TForm("ScreenDesigner"), XMLList(*Find<Gtk::ComboBox>("XMLList")),
      PageGrid(*Find<Gtk::TreeView>("PageGrid")), GaugeGrid(*Find<Gtk::TreeView>("GaugeGrid")),
      DeltaListBox(*Find<Gtk::TreeView>("DeltaListBox")),
      PropertyGrid(*Find<Gtk::TreeView>("PropertyGrid")), Memo1(*Find<Gtk::TextView>("Memo1")) {
  UseXML = Find<Gtk::Button>("UseXML");
  NewPagesetButton = Find<Gtk::Button>("NewPagesetButton");
  SaveAsButton = Find<Gtk::Button>("SaveAsButton");
  BackupButton = Find<Gtk::Button>("BackupButton");
  NightMode = Find<Gtk::CheckButton>("NightMode");
  ScreenSizeButton = Find<Gtk::Button>("ScreenSizeButton");
  AddPageButton = Find<Gtk::Button>("AddPageButton");
  EditCompositesButton = Find<Gtk::Button>("EditCompositesButton");
  DefinitionsButton = Find<Gtk::Button>("DefinitionsButton");
  ScriptsMenuButton = Find<Gtk::Button>("ScriptsMenuButton");
  LinkMapsButton = Find<Gtk::Button>("LinkMapsButton");
  AddFontButton = Find<Gtk::Button>("AddFontButton");
  EncoderModesButton = Find<Gtk::Button>("EncoderModesButton");
  AddGaugeButton = Find<Gtk::Button>("AddGaugeButton");
  DeleteGaugeButton = Find<Gtk::Button>("DeleteGaugeButton");
  MoveGaugeUpList = Find<Gtk::Button>("MoveGaugeUpList");
  MoveGaugeDownList = Find<Gtk::Button>("MoveGaugeDownList");
  RedrawButton = Find<Gtk::Button>("RedrawButton");
  DescribeButton = Find<Gtk::Button>("DescribeButton");
  DoAction = Find<Gtk::Button>("DoAction");
  GaugeUp = Find<Gtk::Button>("GaugeUp");
  GaugeLeft = Find<Gtk::Button>("GaugeLeft");
  GaugeRight = Find<Gtk::Button>("GaugeRight");
  GaugeDown = Find<Gtk::Button>("GaugeDown");
  Button3 = Find<Gtk::Button>("Button3");

  // Columns 3 and 4 hold each page's carousel and pass-through values but are hidden at zero
  // width, and the page number column cannot be edited.
  PageGrid.SetTitles({"Page", "Name", "Script", "Carousel", "PassThrough"});
  PageGrid.SetReadOnly(0, true);
  PageGrid.SetColWidth(3, 0);
  PageGrid.SetColWidth(4, 0);
  // Index and type are fixed. Columns 3 to 6 (x, y, w and h) are hidden but still read, for
  // example by the layout window, which places its rectangles from them.
  GaugeGrid.SetTitles({"Index", "Gauge Type", "Name", "x", "y", "w", "h"});
  GaugeGrid.SetReadOnly(0, true);
  GaugeGrid.SetReadOnly(1, true);
  for (int C = 3; C <= 6; ++C)
    GaugeGrid.SetColWidth(C, 0);
  PropertyGrid.SetTitles({"Name", "Type", "Value"});
  // The steps offered for moving a gauge; the first, 1 pixel, starts selected.
  DeltaListBox.SetItems({"1 pixel", "5 pixels", "10 pixels", "50 pixels", "100 pixels"});
  DeltaListBox.SetItemIndex(0);

  PageGrid.OnSelection = [this](int Col, int Row) { PageGridSelection(Col, Row); };
  PageGrid.OnGetEditText = [this](int Col, int Row, std::string &Text) {
    PageGridGetEditText(Col, Row, Text);
  };
  PageGrid.OnSelectEditor = [this](int Col, int Row, kvx::TCellEditorChoice &Editor) {
    PageGridSelectEditor(Col, Row, Editor);
  };
  // A name typed into column 1 is taken first, before the editing-done handling that every page
  // grid column shares.
  PageGrid.OnEditingDone = [this](int Col, int Row) {
    if (Col == 1)
      TakeTypedPageName(Row);
    PageGridEditingDone();
  };
  PageGrid.OnEditButtonClick = [this](int, int) { PageGridEditButtonClick(); };
  // The false argument connects the handler ahead of the tree view's default handler, so the
  // designer sees each press before the view does.
  PageGrid.View().signal_button_press_event().connect(
      sigc::mem_fun(*this, &TScreenDesigner::PageGridButtonPress), false);
  GaugeGrid.OnSelection = [this](int Col, int Row) { GaugeGridSelection(Col, Row); };
  GaugeGrid.OnSelectEditor = [this](int Col, int Row, kvx::TCellEditorChoice &Editor) {
    GaugeGridSelectEditor(Col, Row, Editor);
  };
  GaugeGrid.OnEditingDone = [this](int, int) { GaugeGridEditingDone(); };
  GaugeGrid.View().signal_button_press_event().connect(
      sigc::mem_fun(*this, &TScreenDesigner::GaugeGridButtonPress), false);
  PropertyGrid.OnSelectEditor = [this](int Col, int Row, kvx::TCellEditorChoice &Editor) {
    PropertyGridSelectEditor(Col, Row, Editor);
  };
  PropertyGrid.OnEditingDone = [this](int, int) { PropertyGridEditingDone(); };
  PropertyGrid.OnEditButtonClick = [this](int, int) { PropertyGridEditButtonClick(); };

  AddItem(PageGridMenu, DuplicatePage, "Duplicate Page", [this] { DuplicatePageClick(); });
  AddItem(PageGridMenu, MovePageUp, "Move Up", [this] { MovePageUpClick(); });
  AddItem(PageGridMenu, MovePageDown, "Move Down", [this] { MovePageDownClick(); });
  AddItem(PageGridMenu, DeletePage, "Delete Page", [this] { DeletePageClick(); });
  AddItem(PageGridMenu, ExportPage, "Export Page...", [this] { ExportPageClick(); });
  AddItem(PageGridMenu, ImportPage, "Import Page...", [this] { ImportPageClick(); });
  AddItem(PageGridMenu, SetAsStartupPage, "Set As Startup Page",
          [this] { SetAsStartupPageClick(); });
  // Carousel starts ticked. While FSettingTicks is set, ticking either of these items runs no
  // click handler.
  Carousel.set_active(true);
  AddItem(PageGridMenu, Carousel, "Carousel", [this] {
    if (!FSettingTicks)
      CarouselClick();
  });
  AddItem(PageGridMenu, PassthroughTouches, "Pass touches to Always Page", [this] {
    if (!FSettingTicks)
      PassthroughTouchesClick();
  });
  PageGridMenu.show_all();
  AddItem(GaugeGridMenu, ExportGauge, "Export Gauge...", [this] { ExportGaugeClick(); });
  AddItem(GaugeGridMenu, ImportGauge, "Import Gauge...", [this] { ImportGaugeClick(); });
  AddItem(GaugeGridMenu, DuplicateGauge, "Duplicate Gauge", [this] { DuplicateGaugeClick(); });
  GaugeGridMenu.show_all();
  AddItem(ScriptsPopup, StartupScriptItem, "Startup Script...",
          [this] { StartupScriptButtonClick(); });
  AddItem(ScriptsPopup, GlobalScriptItem, "Global Script...", [this] { GlobalScriptButtonClick(); });
  AddItem(ScriptsPopup, DataRowScriptItem, "Data Row Script...",
          [this] { DataRowScriptItemClick(); });
  ScriptsPopup.show_all();
  // Connection-bound, like the buttons that open this menu.
  for (Gtk::MenuItem *Item : {&StartupScriptItem, &GlobalScriptItem, &DataRowScriptItem})
    Item->set_sensitive(false);

  UseXML->signal_clicked().connect(sigc::mem_fun(*this, &TScreenDesigner::UseXMLClick));
  NewPagesetButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::NewPagesetButtonClick));
  SaveAsButton->signal_clicked().connect(sigc::mem_fun(*this, &TScreenDesigner::SaveAsButtonClick));
  ScreenSizeButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::ScreenSizeButtonClick));
  LinkMapsButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::LinkMapsButtonClick));
  AddPageButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::AddPageButtonClick));
  RedrawButton->signal_clicked().connect(sigc::mem_fun(*this, &TScreenDesigner::RedrawButtonClick));
  ScriptsMenuButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::ScriptsMenuButtonClick));
  AddFontButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::AddFontButtonClick));
  BackupButton->signal_clicked().connect(sigc::mem_fun(*this, &TScreenDesigner::BackupButtonClick));
  EditCompositesButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::EditCompositesButtonClick));
  DefinitionsButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::DefinitionsButtonClick));
  EncoderModesButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::EncoderModesButtonClick));
  Button3->signal_clicked().connect(sigc::mem_fun(*this, &TScreenDesigner::Button3Click));
  AddGaugeButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::AddGaugeButtonClick));
  DeleteGaugeButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::DeleteGaugeButtonClick));
  MoveGaugeUpList->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::MoveGaugeUpClick));
  MoveGaugeDownList->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::MoveGaugeDownClick));
  GaugeUp->signal_clicked().connect(sigc::mem_fun(*this, &TScreenDesigner::GaugeUpClick));
  GaugeDown->signal_clicked().connect(sigc::mem_fun(*this, &TScreenDesigner::GaugeDownClick));
  GaugeLeft->signal_clicked().connect(sigc::mem_fun(*this, &TScreenDesigner::GaugeLeftClick));
  GaugeRight->signal_clicked().connect(sigc::mem_fun(*this, &TScreenDesigner::GaugeRightClick));
  DoAction->signal_clicked().connect(sigc::mem_fun(*this, &TScreenDesigner::DoActionClick));
  // Also raised when the program changes the tick; the disconnect disables
  // the box first.
  NightMode->signal_toggled().connect(sigc::mem_fun(*this, &TScreenDesigner::NightModeClick));
  DescribeButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TScreenDesigner::DescribeButtonClick));
}

TScreenDesigner::~TScreenDesigner() = default;

// Resets page and gauge selection state to zero and sets the default file names of the global,
// startup and data row scripts.
void TScreenDesigner::FormCreate() {
  CurrentPage = 0;
  SelectedPageRow = 0;
  ReselectPage = 0;
  LoadedPageRow = 0;
  PageWidth = 0;
  PageHeight = 0;
  GlobalScript = "globalscript.pas";
  StartupScript = "startupscript.pas";
  DataRowScript = "datarowscript.pas";
  EngineMapsGroup.clear();
  PropertiesGaugeRow = 0;
  ReloadPropertiesOnSelect = true;
  ScriptRow = false;
}

void TScreenDesigner::ScreenDesignerShow() {
  // Two requests are queued: the current page, whose reply starts the page list load, and the
  // attribute list.
  SendCommand<TKVXGetCurrentPageCommand>([this] { CurrentPageDone(); });
  SendCommand<TKVXGetAttributeList>([this] { AttributeListDone(); });
}

void TScreenDesigner::CurrentPageDone() {
  std::unique_ptr<TKVXGetCurrentPageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetCurrentPageCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to get the current page from the controller", TThen::Disconnect);
    return;
  }
  // The controller's page is stored in ReselectPage before LoadPageList runs.
  ReselectPage = Command->CurrentPage;
  // The command is released before further requests are queued.
  Command.reset();
  LoadPageList();
  // Sent only after the current page was read, so a failed page reply disconnects before the XML
  // list is asked for.
  SendCommand<TKVXGetPagesXMLListCommand>([this] { PagesXMLListDone(); });
  // Save As becomes available only once the current page has been read.
  SaveAsButton->set_sensitive(true);
}

void TScreenDesigner::FollowDevicePage(int Page) {
  // Nothing happens before pages are listed, for the page already shown, or
  // for a page the list does not have (it is out of date).
  if (Page < 0 || Page >= PageGrid.RowCount() - 1 || PageGrid.Row() == Page + 1)
    return;
  // The check above keeps Page below RowCount - 1, and the cast takes it as a byte.
  CurrentPage = static_cast<uint8_t>(Page);
  ReselectPage = Page;
  LoadedPageRow = Page + 1;
  // The controller already shows this page: selecting its row must not run
  // the user's page selection, which would send it back.
  PageGrid.SelectRow(Page + 1, false);
  // Taken back from the grid after the selection, not assumed to be Page + 1.
  SelectedPageRow = PageGrid.Row();
  PropertiesGaugeRow = -1;
  // Selected once listed: the rows shown now are the old page's, and a page
  // without gauges has no first gauge to ask for.
  LoadGaugeList(false, true);
}

// Modal, unlike the three editors below, which open beside the designer.
void TScreenDesigner::BackupButtonClick() { BackupForm->ShowModal(); }

void TScreenDesigner::EditCompositesButtonClick() { EditCompositesForm->Show(); }

void TScreenDesigner::DefinitionsButtonClick() { DefinitionsForm->Show(); }

// The encoder modes window loads its modes from the controller each time it is shown.
void TScreenDesigner::EncoderModesButtonClick() { EncoderModesForm->Show(); }

void TScreenDesigner::ScriptsMenuButtonClick() {
  // The menu pops up with no parent item, at the time of the click that opened it.
  ScriptsPopup.popup(0, gtk_get_current_event_time());
}

void TScreenDesigner::AddFontButtonClick() {
  FontDialog.Filter = "Font Files (*.ttf)|*.ttf|";
  if (!FontDialog.Execute(&Window()))
    return;
  // The remote name is the controller's fonts folder followed by the local file's base name.
  std::string RemoteName = "c:\\fonts\\" + Glib::path_get_basename(FontDialog.FileName);
  // A file that cannot be read raises the file layer's error: nothing is sent.
  FontData = kvx::ReadLocalFile(FontDialog.FileName);
  SendCommand<TKVXPutFileCommand>([this] { FontSentDone(); }, RemoteName, FontData.data(),
                                  static_cast<uint32_t>(FontData.size()));
}

void TScreenDesigner::FontSentDone() {
  std::unique_ptr<TKVXPutFileCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXPutFileCommand>();
  if (!Command)
    return;
  // Three outcomes: no reply, a refusal by the controller, or a stored font.
  if (!Command->CommandResult()) {
    // Only a lost connection fails an upload: the main window says so.
    ReplyFailed(*Command, "", TThen::Disconnect);
  } else if (Command->Result() != 0) {
    // The controller did not store the font; the connection is still in step.
    ReplyFailed(*Command, "Unable to upload the font");
  } else {
    kvx::ShowMessage("Font sent successfully. Use its name without the extension in the font "
                     "attribute");
  }
  Command.reset();
  // The font's bytes are dropped once the upload is answered, whatever the outcome.
  FontData = std::string();
}

// Commits any cell edit still open in the page, gauge or property grid, so text typed but not yet
// confirmed is in the cells before the caller reads them.
void TScreenDesigner::EndCellEdits() {
  for (kvx::TStringGrid *Grid : {&PageGrid, &GaugeGrid, &PropertyGrid})
    if (kvx::TCellEditor *Editor = Grid->Editor())
      Editor->Commit();
}
