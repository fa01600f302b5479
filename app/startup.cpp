/*
 * Manages every window global. CreateWindows allocates each form in a fixed order and calls a
 * form's FormCreate right after its global is assigned. DestroyWindows deletes the forms in
 * exactly the reverse order and nulls each global. The main window is created first and freed
 * last, so forms made after it can read its state in their creation handlers.
 */
#include "startup.h"

#include "app/about.h"
#include "app/applog.h"
#include "app/backup.h"
#include "app/datalogsettings.h"
#include "app/main.h"
#include "app/softwareupdate.h"
#include "app/syslog.h"
#include "app/timezones.h"
#include "app/vaultprog.h"
#include "designer/attrform.h"
#include "designer/colourpicker.h"
#include "designer/definitions.h"
#include "designer/editcomposites.h"
#include "designer/encodermodes.h"
#include "designer/layout.h"
#include "designer/mediachooser.h"
#include "designer/newgauge.h"
#include "designer/pagesave.h"
#include "designer/screendesigner.h"
#include "designer/screensize.h"
#include "designer/scriptedit.h"

namespace {

// The global is taken by reference, so deleting it also nulls the pointer. Deleting a null pointer
// does nothing, so running DestroyWindows a second time is harmless.
template <class T> void DestroyForm(T *&Global) {
  delete Global;
  Global = nullptr;
}

} // namespace

void CreateWindows() {
  // MainForm must come first: later creation handlers, such as the notification window's, read the
  // ports it has loaded.
  MainForm = new TMainForm;
  MainForm->FormCreate();
  ScreenDesigner = new TScreenDesigner;
  ScreenDesigner->FormCreate();
  ScriptEditor = new TScriptEditor;
  EditCompositesForm = new TEditCompositesForm;
  AddGaugeForm = new TAddGaugeForm;
  MediaForm = new TMediaForm;
  DefinitionsForm = new TDefinitionsForm;
  ScreenSizeForm = new TScreenSizeForm;
  BackupForm = new TBackupForm;
  TimezoneForm = new TTimezoneForm;
  LayoutForm = new TLayoutForm;
  ColourForm = new TColourForm;
  PageSaveForm = new TPageSaveForm;
  VaultProgressForm = new TVaultProgressForm;
  SyslogForm = new TSyslogForm;
  // Starts the notification listener on MainForm->SyslogPort, which is why it follows
  // MainForm->FormCreate.
  SyslogForm->FormCreate();
  SoftwareUpdateForm = new TSoftwareUpdateForm;
  AboutForm = new TAboutForm;
  AboutForm->FormCreate();
  AppLogForm = new TAppLogForm;
  AttributeForm = new TAttributeForm;
  EncoderModesForm = new TEncoderModesForm;
  DatalogForm = new TDatalogForm;
}

void DestroyWindows() {
  DestroyForm(DatalogForm);
  DestroyForm(EncoderModesForm);
  DestroyForm(AttributeForm);
  DestroyForm(AppLogForm);
  DestroyForm(AboutForm);
  DestroyForm(SoftwareUpdateForm);
  DestroyForm(SyslogForm);
  DestroyForm(VaultProgressForm);
  DestroyForm(PageSaveForm);
  DestroyForm(ColourForm);
  DestroyForm(LayoutForm);
  DestroyForm(TimezoneForm);
  DestroyForm(BackupForm);
  DestroyForm(ScreenSizeForm);
  DestroyForm(DefinitionsForm);
  DestroyForm(MediaForm);
  DestroyForm(AddGaugeForm);
  DestroyForm(EditCompositesForm);
  DestroyForm(ScriptEditor);
  DestroyForm(ScreenDesigner);
  // MainForm goes last because it was created first.
  DestroyForm(MainForm);
}
