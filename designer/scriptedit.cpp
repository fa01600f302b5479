#include "scriptedit.h"

TScriptEditor *ScriptEditor = nullptr;

TScriptEditor::TScriptEditor()
    : kvx::TForm("ScriptEditor"), SynEdit1(*Find<Gtk::TextView>("SynEdit1")),
      OKButton(Find<Gtk::Button>("OKButton")), Button2(Find<Gtk::Button>("Button2")) {
  OKButton->signal_clicked().connect(sigc::mem_fun(*this, &TScriptEditor::OKButtonClick));
  Button2->signal_clicked().connect(sigc::mem_fun(*this, &TScriptEditor::Button2Click));
}

TScriptEditor::~TScriptEditor() = default;
