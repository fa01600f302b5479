// The modal script editor, reused for every script and settings file edit.
// Callers put the text into SynEdit1, choose a highlighter, show the window
// modally and read the text back when it closed with mrOK.
#pragma once

#include <string>

#include "platform/form.h"
#include "platform/sourceeditor.h"

class TScriptEditor : public kvx::TForm {
public:
  TScriptEditor();
  ~TScriptEditor() override;

  // Puts a controller file into the editor with Highlighter. A text that
  // could not come back unchanged is refused with a message, and the editor
  // must then not be shown: OK would write something else over the file.
  bool LoadText(const std::string &Bytes, const kvx::THighlighter *Highlighter);

  kvx::TPascalHighlighter PascalHighlighter;
  kvx::TIniHighlighter IniHighlighter;
  kvx::TSourceEditor SynEdit1;
  // Connection-bound: while no controller is connected the editor can only
  // be cancelled, so it starts disabled.
  Gtk::Button *OKButton;
  Gtk::Button *Button2;
  // Says that the controller sent no file, so that OK over the empty text is
  // seen to store one; hidden unless a caller shows it.
  Gtk::Label *NoFileLabel;

private:
  void OKButtonClick() { SetModalResult(kvx::mrOK); }
  void Button2Click() { SetModalResult(kvx::mrCancel); }
};

// Created at program start, hidden.
extern TScriptEditor *ScriptEditor;
