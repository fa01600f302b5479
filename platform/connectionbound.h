// The controls that are switched on and off with the controller connection.
// Each window registers what it enables on connect and what it does on
// disconnect; the main window runs them all, window by window, in one fixed
// order whatever the order of registration.
#pragma once

#include <functional>

// The windows with connection-bound controls, in the order they are switched.
enum class TConnectionBoundWindow {
  MainForm,
  ScreenDesigner,
  MapsForm,
  AddGaugeForm,
  EditCompositesForm,
  MediaForm,
  ScriptEditor,
  DefinitionsForm,
  EncoderModesForm,
  AppLogForm,
  DatalogForm,
  SyslogForm,
};

class TConnectionBound {
public:
  // Replaces what the window registered before. Either part may be empty.
  static void Register(TConnectionBoundWindow Window, std::function<void()> OnConnect,
                       std::function<void()> OnDisconnect);
  // A window that is destroyed takes its controls out.
  static void Unregister(TConnectionBoundWindow Window);

  // The connected look of every registered window (TMainForm.DeviceConnected).
  static void Connect();
  // The disconnected look of every registered window (TMainForm.SetDisconnectedState).
  static void Disconnect();
};
