/*
 * Builds the script editor from its layout and loads text into it, refusing any text that the
 * source editor cannot hold unchanged; OK and Cancel only set the modal result.
 */
#include "scriptedit.h"

#include "platform/dialogs.h"

TScriptEditor *ScriptEditor = nullptr;

TScriptEditor::TScriptEditor()
    : kvx::TForm("ScriptEditor"), SynEdit1(*Find<Gtk::TextView>("SynEdit1")),
      OKButton(Find<Gtk::Button>("OKButton")), Button2(Find<Gtk::Button>("Button2")),
      NoFileLabel(Find<Gtk::Label>("NoFileLabel")) {
  OKButton->signal_clicked().connect(sigc::mem_fun(*this, &TScriptEditor::OKButtonClick));
  Button2->signal_clicked().connect(sigc::mem_fun(*this, &TScriptEditor::Button2Click));
}

TScriptEditor::~TScriptEditor() = default;

// The highlighter is set before SetText is tried, so even a refused text leaves the new
// highlighter in place.
bool TScriptEditor::LoadText(const std::string &Bytes, const kvx::THighlighter *Highlighter) {
  SynEdit1.SetHighlighter(Highlighter);
  if (SynEdit1.SetText(Bytes))
    return true;
  kvx::ShowMessage("This file holds bytes the editor cannot show unchanged, so it is not opened "
                   "for editing.");
  return false;
}
