// The screen designer: the remote editor of the connected controller's page
// set. It draws no page: every change is sent at once and the controller's
// own screen shows the result. One class; its implementation is split by
// concern: the window and its state (screendesigner.cpp), pages
// (screendesignerpages.cpp), scripts (screendesignerscripts.cpp), page sets
// (screendesignerpagesets.cpp), gauges (screendesignergauges.cpp) and the
// property grid (screendesignerproperties.cpp).
//
// The main window writes the controller's name into the log and caption,
// reloads the designer after each version check while it is visible and
// switches its connection-bound controls; the notification listener hands it
// the controller's page changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <gtkmm.h>

#include "platform/combobox.h"
#include "platform/filedialog.h"
#include "platform/form.h"
#include "platform/listbox.h"
#include "platform/memo.h"
#include "platform/stringgrid.h"
#include "protocol/kvxprotocol.h"

class TScreenDesigner : public kvx::TForm {
public:
  TScreenDesigner();
  ~TScreenDesigner() override;

  // State defaults; runs once the global ScreenDesigner is set.
  void FormCreate();

  // Loads the controller's state; runs when the window is shown, and again
  // after every version check while it is visible.
  void ScreenDesignerShow();
  void CurrentPageDone();
  // The page the controller now shows; nothing happens while no page rows are loaded.
  void FollowDevicePage(int Page);

  void BackupButtonClick();
  void EditCompositesButtonClick();
  void DefinitionsButtonClick();
  void EncoderModesButtonClick();
  void ScriptsMenuButtonClick();
  void AddFontButtonClick();
  void FontSentDone();
  void Button3Click() { Memo1.Clear(); }

  // Ends open cell edits as the user's leaving the cell would, so that text
  // typed into a grid is sent (or reported as not sent) before the grids are
  // cut back.
  void EndCellEdits();

  // Pages.
  void LoadPageList();
  void PageListDone();
  void PageGridSelection(int Col, int Row);
  void PageGridGetEditText(int Col, int Row, std::string &Text);
  void PageGridEditingDone();
  void PageNameDone();
  void CarouselClick();
  void PassthroughTouchesClick();
  void PageFlagsDone();
  void PageGridMenuPopup();
  void AddPageButtonClick();
  void AddPageDone();
  void DuplicatePageClick();
  void DuplicatePageDone();
  void DeletePageClick();
  void DeletePageDone();
  void MovePageUpClick();
  void SwapPagesUpDone();
  void MovePageDownClick();
  void SwapPagesDownDone();
  void SetAsStartupPageClick();
  void StartupPageDone();
  void ExportPageClick();
  void ExportPageDone();
  void ImportPageClick();
  void ImportPageDone();
  void RedrawButtonClick();
  void RedrawDone();
  // The page's name without the startup marker the grid shows.
  std::string PageName(int Row) const;

  // Scripts.
  void StartupScriptButtonClick();
  void GlobalScriptButtonClick();
  void DataRowScriptItemClick();
  void EditPagesetScript(const std::string &Name, std::unique_ptr<TKVXCommand> FollowUp,
                         const std::string &Template);
  void PagesetScriptFetched();
  void PagesetScriptUploadDone();
  void StartupScriptSettingsDone();
  void GlobalScriptSettingsDone();
  void DataRowScriptSettingsDone();
  void RecompileDataRowScriptDone();
  void PageGridSelectEditor(int Col, int Row, kvx::TCellEditorChoice &Editor);
  void PageGridEditButtonClick();
  void PageScriptFetched();
  // The page script edit; Fetch is the download of a file script, null for
  // an inline one.
  void EditPageScript(const TKVXGetFileCommand *Fetch);
  // The script branch of the property grid's ellipsis: the selected
  // property's value is a script, in a file or inline.
  void StartGaugeScriptEdit();
  void GaugeScriptFetched();
  void EditGaugeScript(const TKVXGetFileCommand *Fetch);
  void ScriptUploadDone();

  // Page sets.
  void PagesXMLListDone();
  void UseXMLClick();
  void UseXMLDone();
  void NewPagesetButtonClick();
  void NewPagesetDone();
  void AskReboot();
  void RebootDone();
  void SaveAsButtonClick();
  void PageSavedProgress();
  void SaveXMLDone();
  void ScreenSizeButtonClick();
  void PageDimensionsDone();
  void LinkMapsButtonClick();
  void MapsGroupDone();

  // Gauges.
  // SelectFirstGauge: once the list has arrived, its first gauge is selected
  // as if the user had (a page change of the controller).
  void LoadGaugeList(bool SelectPage, bool SelectFirstGauge = false);
  void GaugeListDone(bool SelectFirstGauge);
  void GaugeGridSelection(int Col, int Row);
  void GaugeGridSelectEditor(int Col, int Row, kvx::TCellEditorChoice &Editor);
  void GaugeGridEditingDone();
  void GaugeNameDone();
  void GaugeGridMenuPopup();
  void AddGaugeButtonClick();
  void AddGaugeDone();
  void DeleteGaugeButtonClick();
  void DeleteGaugeDone();
  void DuplicateGaugeClick();
  void DuplicateGaugeDone();
  void ExportGaugeClick();
  void ExportGaugeDone();
  void ImportGaugeClick();
  void ImportGaugeDone();
  void MoveGaugeUpClick();
  void SwapGaugesUpDone();
  void MoveGaugeDownClick();
  void SwapGaugesDownDone();
  // The nudge step of DeltaListBox in pixels.
  int DeltaStep() const;
  void GaugeUpClick() { SendGaugeDelta(0, DeltaStep()); }
  void GaugeDownClick() { SendGaugeDelta(0, -DeltaStep()); }
  void GaugeLeftClick() { SendGaugeDelta(-DeltaStep(), 0); }
  void GaugeRightClick() { SendGaugeDelta(DeltaStep(), 0); }
  void SendGaugeDelta(int32_t DeltaX, int32_t DeltaY);
  void GaugeDeltaDone();
  void DoActionClick();
  void TouchActionDone();
  void NightModeClick();
  void NightModeDone();

  // Properties.
  void GaugePropertiesDone();
  void PropertyGridSelectEditor(int Col, int Row, kvx::TCellEditorChoice &Editor);
  void PropertyGridEditButtonClick();
  void PropertyGridEditingDone();
  void PropertyUpdateDone();
  void DescribeButtonClick();
  void DescribeDone();
  void AttributeListDone();

  // Controls.
  kvx::TComboBox XMLList;
  Gtk::Button *UseXML;
  Gtk::Button *NewPagesetButton;
  Gtk::Button *SaveAsButton;
  Gtk::Button *BackupButton;
  Gtk::CheckButton *NightMode;
  kvx::TStringGrid PageGrid;
  Gtk::Button *ScreenSizeButton;
  Gtk::Button *AddPageButton;
  Gtk::Button *EditCompositesButton;
  Gtk::Button *DefinitionsButton;
  Gtk::Button *ScriptsMenuButton;
  Gtk::Button *LinkMapsButton;
  Gtk::Button *AddFontButton;
  Gtk::Button *EncoderModesButton;
  kvx::TStringGrid GaugeGrid;
  Gtk::Button *AddGaugeButton;
  Gtk::Button *DeleteGaugeButton;
  Gtk::Button *MoveGaugeUpList;
  Gtk::Button *MoveGaugeDownList;
  Gtk::Button *RedrawButton;
  Gtk::Button *DescribeButton;
  Gtk::Button *DoAction;
  Gtk::Button *GaugeUp;
  Gtk::Button *GaugeLeft;
  Gtk::Button *GaugeRight;
  Gtk::Button *GaugeDown;
  kvx::TListBox DeltaListBox;
  kvx::TStringGrid PropertyGrid;
  kvx::TMemo Memo1;
  Gtk::Button *Button3;
  Gtk::Menu PageGridMenu;
  Gtk::MenuItem DuplicatePage;
  Gtk::MenuItem MovePageUp;
  Gtk::MenuItem MovePageDown;
  Gtk::MenuItem DeletePage;
  Gtk::MenuItem ExportPage;
  Gtk::MenuItem ImportPage;
  Gtk::MenuItem SetAsStartupPage;
  Gtk::CheckMenuItem Carousel;
  Gtk::CheckMenuItem PassthroughTouches;
  Gtk::Menu GaugeGridMenu;
  Gtk::MenuItem ExportGauge;
  Gtk::MenuItem ImportGauge;
  Gtk::MenuItem DuplicateGauge;
  Gtk::Menu ScriptsPopup;
  Gtk::MenuItem StartupScriptItem;
  Gtk::MenuItem GlobalScriptItem;
  Gtk::MenuItem DataRowScriptItem;
  kvx::TOpenDialog FontDialog;

  // State shared by the designer's operations.
  uint8_t CurrentPage = 0;
  int SelectedPageRow = 0;
  int ReselectPage = 0;
  // The page row whose gauges were requested last; -1 forces a reload.
  int LoadedPageRow = 0;
  int32_t PageWidth = 0;
  int32_t PageHeight = 0;
  std::string GlobalScript;
  std::string StartupScript;
  std::string DataRowScript;
  std::string EngineMapsGroup;
  std::string SavedPageName;
  std::string SavedPageScript;
  bool ScriptIsFile = false;
  std::string ScriptText;
  // The font file being uploaded, until its reply arrived.
  std::string FontData;

  // Page sets.
  // The save in progress; null once its reply arrived.
  const TKVXSaveXMLCommand *SavingCommand = nullptr;
  std::string SaveFileName;

  // Gauges.
  std::string SavedGaugeName;
  bool ReloadPropertiesOnSelect = true;
  bool ClearPropertiesOnList = false;
  int PropertiesGaugeRow = 0;

  // Properties.
  std::string SavedPropertyValue;
  bool ScriptRow = false;
  bool BooleanRow = false;
  bool ImageRow = false;
  bool FontRow = false;
  bool ColoursRow = false;
  bool AttributeRow = false;

protected:
  void FormShow() override {
    Window().set_focus(XMLList.Entry());
    ScreenDesignerShow();
  }

private:
  // What a page row keeps beside its cells: the real name (the Name cell of
  // the startup page shows it behind a "*", which is never sent).
  struct TPageRow {
    std::string Name;
    bool Startup = false;
  };
  TPageRow *PageRowInfo(int Row) const;
  void ShowPageName(int Row);
  void TakeTypedPageName(int Row);
  void SetPageFlagTicks(int Row);
  void TogglePageFlag(int Col, Gtk::CheckMenuItem &Item);
  void ExchangePageRows(int A, int B);
  bool PageGridButtonPress(GdkEventButton *Event);

  // The page-set settings command with the six settings as they are now.
  std::unique_ptr<TKVXCommand> PageSettingsCommand() const;
  void PagesetScriptItem(const char *Title, const char *Prompt, std::string &Name,
                         void (TScreenDesigner::*SettingsDone)(), const char *Template);
  // The page-set settings reply of the startup and global script edits.
  void ScriptSettingsDone();
  // Asks for the name of an export on the controller's SD card to import;
  // false when cancelled or left empty (which says so). Path: with its folder.
  bool AskImportPath(std::string &Path);
  // Loads a fetched script into the editor; false when it must not be edited.
  bool LoadFetchedScript(const TKVXGetFileCommand &Fetch);


  // True while the program itself sets the menu ticks.
  bool FSettingTicks = false;

  // A gauge a command in flight was sent for, and what its reply needs.
  // Gauge numbers follow the list moves made since; -1 once the list was
  // reloaded and the number may name another gauge.
  struct TGaugeRef {
    int Page = -1;
    int Gauge = -1;
    // The grid row the edit was made in and the text from before it.
    int Row = 0;
    std::string Saved;
    std::string Property;
    unsigned EditSerial = 0;
  };
  void RememberGauge(const TKVXCommand &Command, TGaugeRef Ref);
  TGaugeRef TakeGaugeRef(const TKVXCommand &Command);
  // The list rows of gauges A and B of Page were exchanged.
  void GaugesSwapped(int Page, int A, int B);
  // The gauge list is reloaded: numbers taken before may now name
  // other gauges, so the property grid lets its gauge go.
  void GaugeNumbersChanged();
  bool ShowsPropertiesOf(const TGaugeRef &Ref) const;
  void ClearProperties();
  bool GaugeGridButtonPress(GdkEventButton *Event);
  void SwapGaugesDone();
  uint8_t GaugeIndex(int Row) const;

  std::map<const TKVXCommand *, TGaugeRef> FGaugeRefs;
  // The gauge whose properties PropertyGrid holds; Gauge -1 for none.
  TGaugeRef FPropertiesOf;
  // Counts the property editors opened.
  unsigned FEditSerial = 0;
};

extern TScreenDesigner *ScreenDesigner;
