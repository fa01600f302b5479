/*
 * Lets the user pick and order the attributes the controller logs, stored as one comma-joined
 * setting. Showing the window reads that setting, and its reply handler then asks for every
 * attribute name. The left list is always rebuilt from AllAttributes, minus the logged names and
 * narrowed by the filter. Edits only mark UnsavedChanges until Save writes the joined list back. A
 * separate logging-control command keeps LoggingActive and the toggle button in step.
 */
#include "datalogsettings.h"

#include <algorithm>

#include "app/commandqueue.h"
#include "platform/dialogs.h"
#include "platform/textcodec.h"
#include "protocol/cmdthread.h"

TDatalogForm *DatalogForm = nullptr;

namespace {

// Section and key of the setting that holds the logged names, used both for reading and for
// saving.
const char *const DatalogSection = "datalog";
const char *const AttributesKey = "attributes";

// The controller's names are compared as its settings reader does: ASCII letters without case.
std::string UpperCase(std::string S) {
  for (char &C : S)
    if (C >= 'a' && C <= 'z')
      C = static_cast<char>(C - 'a' + 'A');
  return S;
}

bool HoldsName(const std::vector<std::string> &Names, const std::string &Name) {
  std::string Wanted = UpperCase(Name);
  // True for "Speed" when Names holds "SPEED"; each call upper-cases every entry again.
  return std::any_of(Names.begin(), Names.end(),
                     [&](const std::string &N) { return UpperCase(N) == Wanted; });
}

// The stored setting: the names joined by single commas, nothing added.
std::string JoinNames(const std::vector<std::string> &Names) {
  std::string Text;
  // There is no separator before the first name: {"A","B"} gives "A,B" and the empty list gives
  // the empty text, which SplitNames reads back as the same list for names without commas.
  for (std::size_t I = 0; I < Names.size(); ++I)
    Text += (I ? "," : "") + Names[I];
  return Text;
}

// Split at every comma and at nothing else; the empty text is the empty list.
std::vector<std::string> SplitNames(const std::string &Text) {
  std::vector<std::string> Names;
  if (Text.empty())
    return Names;
  std::size_t Start = 0;
  for (;;) {
    std::size_t Comma = Text.find(',', Start);
    // When no comma is left, Comma - Start wraps to a huge count and substr takes the rest: "A,,B"
    // gives "A", "" and "B", and "A," ends with an empty name.
    Names.push_back(Text.substr(Start, Comma - Start));
    if (Comma == std::string::npos)
      return Names;
    Start = Comma + 1;
  }
}

} // namespace

TDatalogForm::TDatalogForm()
    : kvx::TForm("DatalogForm"),
      AvailableAttributesList(*Find<Gtk::TreeView>("AvailableAttributesList")),
      SelectedAttributesList(*Find<Gtk::TreeView>("SelectedAttributesList")) {
  Label1 = Find<Gtk::Label>("Label1");
  Label2 = Find<Gtk::Label>("Label2");
  AddButton = Find<Gtk::Button>("AddButton");
  RemoveButton = Find<Gtk::Button>("RemoveButton");
  SpeedButton2 = Find<Gtk::Button>("SpeedButton2");
  SpeedButton3 = Find<Gtk::Button>("SpeedButton3");
  Label3 = Find<Gtk::Label>("Label3");
  filter = Find<Gtk::Entry>("filter");
  SpeedButton1 = Find<Gtk::Button>("SpeedButton1");
  SaveButton = Find<Gtk::Button>("SaveButton");
  CancelButton = Find<Gtk::Button>("CancelButton");
  LoggingControlButton = Find<Gtk::Button>("LoggingControlButton");
  LoggingFilenameLabel = Find<Gtk::Label>("LoggingFilenameLabel");

  AvailableAttributesList.OnDblClick = [this] { AddButtonClick(); };
  SelectedAttributesList.OnDblClick = [this] { RemoveButtonClick(); };
  AddButton->signal_clicked().connect(sigc::mem_fun(*this, &TDatalogForm::AddButtonClick));
  RemoveButton->signal_clicked().connect(sigc::mem_fun(*this, &TDatalogForm::RemoveButtonClick));
  SpeedButton2->signal_clicked().connect(sigc::mem_fun(*this, &TDatalogForm::MoveUpButton));
  SpeedButton3->signal_clicked().connect(sigc::mem_fun(*this, &TDatalogForm::MoveDownButton));
  SaveButton->signal_clicked().connect(sigc::mem_fun(*this, &TDatalogForm::Button1Click));
  CancelButton->signal_clicked().connect(sigc::mem_fun(*this, &TDatalogForm::Button2Click));
  // Connected with after = false so filterChange runs before the entry's own key handling;
  // filterKeyUp returns false so that handling still happens.
  filter->signal_key_release_event().connect(sigc::mem_fun(*this, &TDatalogForm::filterKeyUp),
                                            false);
  SpeedButton1->signal_clicked().connect(sigc::mem_fun(*this, &TDatalogForm::SpeedButton1Click));
  LoggingControlButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TDatalogForm::LoggingControlButtonClick));
}

TDatalogForm::~TDatalogForm() = default;

void TDatalogForm::FormShow() {
  AddButton->set_sensitive(false);
  RemoveButton->set_sensitive(false);
  LoggingControlButton->set_sensitive(false);
  LoggingFilenameLabel->set_text("");
  UnsavedChanges = false;
  // Each showing starts locked: Add, Remove and the logging button stay disabled until their
  // replies arrive, and earlier edits count as saved.
  SaveButton->set_sensitive(false);
  // The attribute list follows once the setting is back, behind the logging query.
  SendCommand<TKVXUpdateIniFileSetting>([this] { DatalogSettingDone(); }, true, DatalogSection,
                                        AttributesKey, "");
  // Queued right after the setting read; its reply sets the logging button whatever becomes of the
  // attribute list.
  SendCommand<TKVXDataLoggingControlCommand>([this] { LoggingStatusDone(); }, 0);
}

void TDatalogForm::DatalogSettingDone() {
  std::unique_ptr<TKVXUpdateIniFileSetting> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdateIniFileSetting>();
  // On a failed read nothing is shown and Add and Remove stay disabled, since the attribute query
  // is never sent.
  if (!Command || !Command->CommandResult())
    return;
  SelectedAttributesList.SetItems(SplitNames(Command->Value));
  SendCommand<TKVXGetAttributeList>([this] { DatalogAttributesDone(); });
}

void TDatalogForm::DatalogAttributesDone() {
  std::unique_ptr<TKVXGetAttributeList> Command =
      CommandThread->TakeCurrentCommand<TKVXGetAttributeList>();
  if (Command && Command->CommandResult()) {
    AllAttributes = Command->AttributeNames;
    // filterChange is used rather than SetItems, so that logged names and the current filter are
    // applied.
    filterChange();
  }
  // Enabled even when the attribute list failed, because the logged list from the setting can
  // still be edited.
  AddButton->set_sensitive(true);
  RemoveButton->set_sensitive(true);
}

void TDatalogForm::filterChange() {
  std::string Filter = UpperCase(filter->get_text());
  std::vector<std::string> Logged = SelectedAttributesList.Items();
  std::vector<std::string> Shown;
  for (const std::string &Name : AllAttributes) {
    if (HoldsName(Logged, Name))
      continue;
    // Case-blind substring match: filter "tem" keeps "CoolantTemp"; an empty filter keeps every
    // name not logged.
    if (!Filter.empty() && UpperCase(Name).find(Filter) == std::string::npos)
      continue;
    Shown.push_back(Name);
  }
  AvailableAttributesList.SetItems(Shown);
  AvailableAttributesList.SetItemIndex(-1);
}

bool TDatalogForm::filterKeyUp(GdkEventKey *) {
  filterChange();
  return false;
}

void TDatalogForm::SpeedButton1Click() {
  filter->set_text("");
  filterChange();
}

void TDatalogForm::ListChanged() {
  UnsavedChanges = true;
  SaveButton->set_sensitive(true);
}

void TDatalogForm::AddButtonClick() {
  int Index = AvailableAttributesList.ItemIndex();
  if (Index < 0)
    return;
  std::string Name = AvailableAttributesList.Item(Index);
  // A case-blind duplicate is refused and stays in the left list.
  if (HoldsName(SelectedAttributesList.Items(), Name))
    return;
  int Below = SelectedAttributesList.ItemIndex();
  // The new name goes just below the selected logged row and becomes the selection; with no
  // selection it is appended and nothing is selected.
  if (Below >= 0) {
    SelectedAttributesList.Insert(Below + 1, Name);
    SelectedAttributesList.SetItemIndex(Below + 1);
  } else {
    SelectedAttributesList.Add(Name);
  }
  AvailableAttributesList.Delete(Index);
  // Keeps a selection at the same place for repeated adds: removing row 4 of 5 selects the new
  // last row, 3.
  if (AvailableAttributesList.Count() > 0)
    AvailableAttributesList.SetItemIndex(std::min(Index, AvailableAttributesList.Count() - 1));
  ListChanged();
}

void TDatalogForm::RemoveButtonClick() {
  int Index = SelectedAttributesList.ItemIndex();
  if (Index < 0)
    return;
  SelectedAttributesList.Delete(Index);
  filterChange();
  if (SelectedAttributesList.Count() > 0)
    SelectedAttributesList.SetItemIndex(std::min(Index, SelectedAttributesList.Count() - 1));
  ListChanged();
}

void TDatalogForm::MoveUpButton() {
  int Index = SelectedAttributesList.ItemIndex();
  if (Index <= 0)
    return;
  SelectedAttributesList.Exchange(Index - 1, Index);
  SelectedAttributesList.SetItemIndex(Index - 1);
  ListChanged();
}

void TDatalogForm::MoveDownButton() {
  int Index = SelectedAttributesList.ItemIndex();
  // With 3 rows only indexes 0 and 1 move down; Count() - 1 also bars the last row.
  if (Index < 0 || Index >= SelectedAttributesList.Count() - 1)
    return;
  SelectedAttributesList.Exchange(Index, Index + 1);
  SelectedAttributesList.SetItemIndex(Index + 1);
  ListChanged();
}

void TDatalogForm::Button1Click() {
  // The same settings command as the read in FormShow, with false in place of true and the joined
  // names as the value.
  SendCommand<TKVXUpdateIniFileSetting>([this] { SaveRowsDone(); }, false, DatalogSection,
                                        AttributesKey, JoinNames(SelectedAttributesList.Items()));
}

void TDatalogForm::SaveRowsDone() {
  std::unique_ptr<TKVXUpdateIniFileSetting> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdateIniFileSetting>();
  if (Command && Command->CommandResult()) {
    SaveButton->set_sensitive(false);
    UnsavedChanges = false;
    return;
  }
  // With no command taken nothing is reported; a failure leaves Save enabled so the user can
  // retry.
  if (Command)
    ReplyFailed(*Command, "Error: Unable to update the logging list. Please try again.");
}

void TDatalogForm::LoggingControlButtonClick() {
  if (LoggingActive) {
    // While logging, the button sends 2; otherwise, after any confirmation, it sends 1. Either
    // reply comes back through LoggingStatusDone, which relabels the button.
    SendCommand<TKVXDataLoggingControlCommand>([this] { LoggingStatusDone(); }, 2);
    return;
  }
  // The user is asked only when there are unsaved edits; Cancel sends nothing.
  if (UnsavedChanges &&
      !kvx::ConfirmOkCancel("Confirm", "You have unsaved changes. Are you sure you want to start "
                                       "logging without them?"))
    return;
  SendCommand<TKVXDataLoggingControlCommand>([this] { LoggingStatusDone(); }, 1);
}

void TDatalogForm::LoggingStatusDone() {
  std::unique_ptr<TKVXDataLoggingControlCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXDataLoggingControlCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to get the current datalogging status.");
    return;
  }
  LoggingControlButton->set_sensitive(true);
  // Only State 1 counts as logging; any other value shows the enable label.
  LoggingActive = Command->State == 1;
  if (LoggingActive) {
    LoggingControlButton->set_label("Disable logging");
    LoggingFilenameLabel->set_text(kvx::DisplayText("Logging to " + Command->FileName));
  } else {
    LoggingControlButton->set_label("Enable logging");
    LoggingFilenameLabel->set_text("");
  }
}

void TDatalogForm::Button2Click() {
  // Unsaved edits need a Yes to close; after a Yes, or with no edits, the window closes and the
  // edits are not sent.
  if (UnsavedChanges &&
      !kvx::ConfirmYesNo("Confirm",
                         "You have unsaved changes. Are you sure you want to close without saving?"))
    return;
  Close();
}
