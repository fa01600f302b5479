/*
 * Checks the script editor dialog: its layout, the modal result for each way of closing it, that
 * edited text comes back byte for byte, and that LoadText refuses text it cannot show unchanged.
 * One TScriptEditor, made after the toolkit starts, is shared by the whole suite. Tests that
 * enable OKButton turn it off again, so the disabled state checked in ComponentsAsLaidOut holds
 * whatever order the tests run in.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

#include "designer/scriptedit.h"
#include "support/guitest.h"

namespace {

class ScriptEditorWindow : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test::InitToolkit();
    Form = std::make_unique<TScriptEditor>();
  }
  static void TearDownTestSuite() { Form.reset(); }
  static std::unique_ptr<TScriptEditor> Form;
};
std::unique_ptr<TScriptEditor> ScriptEditorWindow::Form;

// Uses CRLF line ends, so each show and close must keep them for the text comparison after
// ShowModal to pass.
const char *Sample = "program pagescript;\r\n"
                     "{ Shows the engine speed on the page }\r\n"
                     "var\r\n"
                     "  Rpm: integer;\r\n"
                     "begin\r\n"
                     "  Rpm := GetAttribute('RPM');\r\n"
                     "  if Rpm > 6500 then\r\n"
                     "    SetColour('red') // shift light\r\n"
                     "  else\r\n"
                     "    SetColour($00FF00);\r\n"
                     "end.";

TEST_F(ScriptEditorWindow, ComponentsAsLaidOut) {
  EXPECT_EQ(Form->Caption(), "Script Editor");
  EXPECT_EQ(Form->OKButton->get_label(), "OK");
  EXPECT_EQ(Form->Button2->get_label(), "Cancel");
  EXPECT_FALSE(Form->OKButton->is_sensitive()); // until a controller is connected
  EXPECT_TRUE(Form->Button2->is_sensitive());
  EXPECT_FALSE(Form->Visible());
}

TEST_F(ScriptEditorWindow, ModalResults) {
  struct Case {
    const char *What;
    std::function<void()> Answer;
    int Result;
  } Cases[] = {
      {"OK", [] { Form->OKButton->clicked(); }, kvx::mrOK},
      {"Cancel", [] { Form->Button2->clicked(); }, kvx::mrCancel},
      {"close box",
       [] {
         // Builds the delete event that the window's close box would send. gdk_event_free drops
         // one reference to the event's window, which is why the window gets an extra reference
         // first.
         GdkEvent *E = gdk_event_new(GDK_DELETE);
         E->any.window = GDK_WINDOW(g_object_ref(Form->Window().get_window()->gobj()));
         gtk_main_do_event(E);
         gdk_event_free(E);
       },
       kvx::mrCancel},
  };
  // OK starts disabled; it is enabled only for this loop and turned off again afterwards because
  // Form is shared.
  Form->OKButton->set_sensitive(true);
  for (auto &C : Cases) {
    SCOPED_TRACE(C.What);
    Form->SynEdit1.SetHighlighter(&Form->PascalHighlighter);
    Form->SynEdit1.SetText(Sample);
    bool WasVisible = false;
    // The callback runs once the modal loop has shown the window, which is why WasVisible can be
    // read inside it.
    test::WhenModal(*Form, [&] {
      WasVisible = Form->Visible();
      C.Answer();
    });
    EXPECT_EQ(Form->ShowModal(), C.Result);
    EXPECT_TRUE(WasVisible);
    EXPECT_FALSE(Form->Visible());
    EXPECT_EQ(Form->SynEdit1.Text(), Sample);
  }
  Form->OKButton->set_sensitive(false);
}

TEST_F(ScriptEditorWindow, EditedTextIsReadBackAfterOK) {
  Form->OKButton->set_sensitive(true);
  Form->SynEdit1.SetHighlighter(&Form->IniHighlighter);
  Form->SynEdit1.SetText("[encoder]\r\nleftaction1=nextpage\r\n");
  test::WhenModal(*Form, [] {
    auto Buffer = Form->SynEdit1.View().get_buffer();
    // Writing into the view's buffer acts like typing. The CRLF added here must come back
    // unchanged through Text.
    Buffer->insert(Buffer->end(), "rightaction1=prevpage\r\n");
    Form->OKButton->clicked();
  });
  ASSERT_EQ(Form->ShowModal(), kvx::mrOK);
  EXPECT_EQ(Form->SynEdit1.Text(),
            "[encoder]\r\nleftaction1=nextpage\r\nrightaction1=prevpage\r\n");
  Form->OKButton->set_sensitive(false);
}

TEST_F(ScriptEditorWindow, LoadTextRefusesWhatCannotComeBackUnchanged) {
  // Records the message dialogs shown while it is alive.
  test::DialogAnswers Answers;
  // The explicit length of 16 keeps the embedded NUL, which the editor accepts with no dialog.
  std::string WithNul("[general]\r\nx=\0\r\n", 16);
  EXPECT_TRUE(Form->LoadText(WithNul, &Form->IniHighlighter));
  EXPECT_EQ(Form->SynEdit1.Highlighter(), &Form->IniHighlighter);
  EXPECT_EQ(Form->SynEdit1.Text(), WithNul);
  EXPECT_TRUE(Answers.Seen.empty());

  // A refused load shows one message, leaves the editor empty and does not open the window.
  EXPECT_FALSE(Form->LoadText(std::string("\0\xe2\x90\x80", 4), &Form->PascalHighlighter));
  EXPECT_EQ(Answers.Texts(), std::vector<std::string>{
                                 "This file holds bytes the editor cannot show unchanged, so it "
                                 "is not opened for editing."});
  EXPECT_TRUE(Form->SynEdit1.IsEmpty());
  EXPECT_FALSE(Form->Visible());
}

// Saves a picture of the window with a Pascal script when KVX_SCREENSHOT_DIR
// names a folder (tools/screenshot.sh).
TEST_F(ScriptEditorWindow, Screenshot) {
  std::string Dir = test::ScreenshotDir();
  if (Dir.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  Form->SynEdit1.SetHighlighter(&Form->PascalHighlighter);
  Form->SynEdit1.SetText(Sample);
  Form->OKButton->set_sensitive(true);
  bool Saved = false;
  test::WhenModal(*Form, [&] {
    Form->Window().move(0, 0);
    Saved = test::SaveScreenshot(Dir + "/script-editor.png");
    Form->Button2->clicked();
  });
  Form->ShowModal();
  Form->OKButton->set_sensitive(false);
  EXPECT_TRUE(Saved);
}

} // namespace
