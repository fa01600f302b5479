// What the main window and the notification listener do to the screen
// designer. The designer sets these when it is created; until then, and in a
// program without it, each of them is empty and nothing happens.
#pragma once

#include <functional>
#include <string>

struct TDesignerHooks {
  // A page change reported by the connected controller (kind "B" notification).
  std::function<void(int Page)> FollowDevicePage;
  // After a successful version check: a line for the designer's log ...
  std::function<void(const std::string &Line)> AddLogLine;
  // ... and its new caption.
  std::function<void(const std::string &Caption)> SetCaption;
  // At the end of every version check: while the designer is visible it
  // forgets its loaded page and loads the controller's state again.
  std::function<void()> ReloadWhileVisible;
};

extern TDesignerHooks DesignerHooks;
