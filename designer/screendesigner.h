// The screen designer: the remote editor of the connected controller's pages.
// The main window writes the controller's name into its log and caption after
// a connection, and the notification listener hands it the controller's page
// changes.
#pragma once

#include "platform/form.h"
#include "platform/memo.h"

class TScreenDesigner : public kvx::TForm {
public:
  TScreenDesigner();
  ~TScreenDesigner() override;

  // The page the controller now shows; nothing happens while no page rows are loaded.
  void FollowDevicePage(int Page);
  // Loads the controller's state; runs when the window is shown, and again
  // after every version check while it is visible.
  void ScreenDesignerShow();

  // The designer's log.
  kvx::TMemo Memo1;
  // The page row whose gauges are loaded; -1 forces a reload.
  int LoadedPageRow = -1;

protected:
  void FormShow() override { ScreenDesignerShow(); }
};

extern TScreenDesigner *ScreenDesigner;
