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
#include "designer/screendesigner.h"
#include "designer/scriptedit.h"

namespace {

template <class T> void DestroyForm(T *&Global) {
  delete Global;
  Global = nullptr;
}

} // namespace

void CreateWindows() {
  MainForm = new TMainForm;
  MainForm->FormCreate();
  ScreenDesigner = new TScreenDesigner;
  ScriptEditor = new TScriptEditor;
  BackupForm = new TBackupForm;
  TimezoneForm = new TTimezoneForm;
  VaultProgressForm = new TVaultProgressForm;
  SyslogForm = new TSyslogForm;
  SyslogForm->FormCreate();
  SoftwareUpdateForm = new TSoftwareUpdateForm;
  AboutForm = new TAboutForm;
  AboutForm->FormCreate();
  AppLogForm = new TAppLogForm;
  DatalogForm = new TDatalogForm;
}

void DestroyWindows() {
  DestroyForm(DatalogForm);
  DestroyForm(AppLogForm);
  DestroyForm(AboutForm);
  DestroyForm(SoftwareUpdateForm);
  DestroyForm(SyslogForm);
  DestroyForm(VaultProgressForm);
  DestroyForm(TimezoneForm);
  DestroyForm(BackupForm);
  DestroyForm(ScriptEditor);
  DestroyForm(ScreenDesigner);
  DestroyForm(MainForm);
}
