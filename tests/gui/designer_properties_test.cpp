/*
 * Tests the designer's property grid: which cell editor each row gets, how typed and picked values
 * are sent to the device, how the script, attribute, colour, image and font choosers feed a value
 * back, the Describe button, and what happens when a request fails. DesignerProperties selects a
 * gauge in SetUp; PropertyEditor runs one test per EditorCases entry; PropertyChoosers loads a
 * gauge whose rows open each chooser and queues one answer per modal form. Tests stub replies on
 * Peer, act through the grid or its editor, then compare the bytes sent, the value shown and
 * Messages.
 */
#include "gaugefixture.h"

#include "chooserfixture.h"
#include "designer/attrform.h"
#include "designer/colourpicker.h"
#include "designer/mediachooser.h"

namespace {

using test::Bytes;
using test::PumpFor;
using test::PumpUntil;
using test::TestProperty;
using test::Wire;

class DesignerProperties : public test::GaugeFixture {
protected:
  void SetUp() override {
    GaugeFixture::SetUp();
    SelectGauge(1, test::NeedleProperties());
  }
  // Reads column 0 of each row of the editor's pick-list combo model, in order.
  std::vector<std::string> PickItems(kvx::TCellEditor &Editor) {
    std::vector<std::string> Items;
    GtkTreeModel *Model = gtk_combo_box_get_model(GTK_COMBO_BOX(Editor.PickListBox().gobj()));
    GtkTreeIter Iter;
    for (gboolean More = gtk_tree_model_get_iter_first(Model, &Iter); More;
         More = gtk_tree_model_iter_next(Model, &Iter)) {
      gchar *Text = nullptr;
      gtk_tree_model_get(Model, &Iter, 0, &Text, -1);
      // A row with no text gives an empty string, and g_free is given each string
      // gtk_tree_model_get copied out.
      Items.push_back(Text ? Text : "");
      g_free(Text);
    }
    return Items;
  }
  // Presses the ellipsis button of the editor open on property Name.
  void PressEllipsis(const std::string &Name) {
    // Fails the test at once if the row has no editor or the editor is not of the ellipsis kind.
    kvx::TCellEditor *Editor = EditProperty(Name);
    ASSERT_NE(Editor, nullptr);
    ASSERT_EQ(Editor->Kind(), kvx::TCellEditorKind::Ellipsis);
    Editor->EllipsisButton().clicked();
    // The chooser opens from the main loop, once the editor is gone.
    PumpFor(100);
  }
};

// One row of the editor rules: the property row shown, the grid column edited, the editor kind
// expected, the pick-list items expected, and the one TScreenDesigner flag that must be set, or
// nullptr when none may be.
struct EditorCase {
  TestProperty Property;
  int Col;
  kvx::TCellEditorKind Kind;
  std::vector<std::string> Items;
  bool TScreenDesigner::*Flag;
};

const kvx::TCellEditorKind Text = kvx::TCellEditorKind::Text,
                           Pick = kvx::TCellEditorKind::PickList,
                           Ellipsis = kvx::TCellEditorKind::Ellipsis;

// The cases show that rows are matched by name as well as type: Fonts and Colour get plain text,
// while ValueFont opens the font chooser even from column 0.
const EditorCase EditorCases[] = {
    {{"Attribute", "String", "RPM"}, 2, Ellipsis, {}, &TScreenDesigner::AttributeRow},
    // The attribute rule comes first.
    {{"AttributeScript", "String", ""}, 2, Ellipsis, {}, &TScreenDesigner::AttributeRow},
    {{"ActionScript", "String", "touch.pas"}, 2, Ellipsis, {}, &TScreenDesigner::ScriptRow},
    // A script only in the Value column.
    {{"ActionScript", "String", "touch.pas"}, 0, Text, {}, nullptr},
    {{"Fill", "tGaugeGradientTYPE", "ggNone"}, 2, Pick, {"ggNone", "ggRadial", "ggConical"}, nullptr},
    {{"BackgroundImageFile", "String", "logo.bmp"}, 2, Ellipsis, {}, &TScreenDesigner::ImageRow},
    {{"TextJustification", "String", "LEFT"}, 2, Pick, {"LEFT", "RIGHT", "CENTRE"}, nullptr},
    // The justification rule comes before the Boolean one, and serves every cell of its row.
    {{"Justification", "Boolean", "1"}, 1, Pick, {"LEFT", "RIGHT", "CENTRE"}, nullptr},
    {{"Visible", "boolean", "1"}, 2, Pick, {"0=No", "1=Yes"}, &TScreenDesigner::BooleanRow},
    {{"TitleFont", "String", "Arial"}, 2, Ellipsis, {}, &TScreenDesigner::FontRow},
    {{"Font", "String", "Arial"}, 2, Ellipsis, {}, &TScreenDesigner::FontRow},
    {{"ValueFont", "String", "Arial"}, 0, Ellipsis, {}, &TScreenDesigner::FontRow},
    {{"Fonts", "String", "Arial"}, 2, Text, {}, nullptr},
    {{"Axis", "TLoadAxis", "loadAxisMAP"}, 2, Pick, {"loadAxisMAP", "loadAxisTPS"}, nullptr},
    {{"colours", "String", "1,2,3,4,5,6"}, 2, Ellipsis, {}, &TScreenDesigner::ColoursRow},
    {{"Colour", "String", "1,2,3"}, 2, Text, {}, nullptr},
    {{"Caption", "String", "Engine"}, 2, Text, {}, nullptr},
};

class PropertyEditor : public DesignerProperties,
                       public ::testing::WithParamInterface<EditorCase> {};

TEST_P(PropertyEditor, IsChosenByTheRowsNameAndType) {
  const EditorCase &C = GetParam();
  // A row editor opened before leaves flags the next one must clear.
  D().ScriptRow = D().BooleanRow = D().ImageRow = D().FontRow = D().ColoursRow =
      D().AttributeRow = true;
  // The case's row follows a GaugeX row, so it is never the first row of the grid.
  Peer.On(test::PropertiesRequest(1, 1), test::PropertiesReply({{"GaugeX", "Integer", "1"}, C.Property}));
  ClickGaugeRow(2);
  ExpectSent(test::PropertiesRequest(1, 1));
  kvx::TCellEditor *Editor = EditProperty(C.Property.Name, C.Col);
  ASSERT_NE(Editor, nullptr);
  EXPECT_EQ(Editor->Kind(), C.Kind);
  if (C.Kind == Pick) {
    EXPECT_EQ(PickItems(*Editor), C.Items);
  }
  // Every flag except the case's own must be false, which checks that opening the editor clears
  // the ones preset above.
  for (bool TScreenDesigner::*Flag :
       {&TScreenDesigner::ScriptRow, &TScreenDesigner::BooleanRow, &TScreenDesigner::ImageRow,
        &TScreenDesigner::FontRow, &TScreenDesigner::ColoursRow, &TScreenDesigner::AttributeRow})
    EXPECT_EQ(D().*Flag, Flag == C.Flag);
  // The value held when the editor opens is what a later edit is compared with.
  EXPECT_EQ(D().SavedPropertyValue, C.Property.Value);
  // Cancelling must send nothing, so each case leaves the peer idle.
  Editor->Cancel();
  ExpectNothingSent();
}

// Test names must be unique and use only letters, digits and underscores; the column keeps the two
// ActionScript cases apart.
INSTANTIATE_TEST_SUITE_P(Rules, PropertyEditor, ::testing::ValuesIn(EditorCases),
                         [](const auto &I) {
                           return I.param.Property.Name + "_" + I.param.Property.Type + "_Col" +
                                  std::to_string(I.param.Col);
                         });

TEST_F(DesignerProperties, PickListChoiceIsSentAsShown) {
  Peer.On(test::UpdatePropertyRequest(1, 0, "TextJustification", "RIGHT"), test::Status());
  kvx::TCellEditor *Editor = EditProperty("TextJustification");
  ASSERT_NE(Editor, nullptr);
  // Item 1 of LEFT, RIGHT, CENTRE is sent as the text shown.
  Editor->PickItem(1);
  ExpectSent(test::UpdatePropertyRequest(1, 0, "TextJustification", "RIGHT"));
  EXPECT_EQ(PropertyValue("TextJustification"), "RIGHT");
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DesignerProperties, BooleanChoiceIsSentAndShownAsItsDigit) {
  Peer.On(test::UpdatePropertyRequest(1, 0, "Visible", "0"), test::Status())
      .On(test::UpdatePropertyRequest(1, 0, "Visible", "1"), test::Status());
  // The items read 0=No and 1=Yes, but only the digit is sent and shown.
  EditProperty("Visible")->PickItem(0);
  ExpectSent(test::UpdatePropertyRequest(1, 0, "Visible", "0"));
  EXPECT_EQ(PropertyValue("Visible"), "0");
  EditProperty("Visible")->PickItem(1);
  ExpectSent(test::UpdatePropertyRequest(1, 0, "Visible", "1"));
  EXPECT_EQ(PropertyValue("Visible"), "1");
}

TEST_F(DesignerProperties, TypedValueIsSentOnlyWhenItChanged) {
  int Row = PropertyRow("Caption");
  // Typing the value the cell already holds sends nothing.
  TypeIntoCell(D().PropertyGrid, 2, Row, "Engine");
  ExpectNothingSent();
  Peer.On(test::UpdatePropertyRequest(1, 0, "Caption", "Motor"), test::Status());
  TypeIntoCell(D().PropertyGrid, 2, Row, "Motor");
  ExpectSent(test::UpdatePropertyRequest(1, 0, "Caption", "Motor"));
  EXPECT_EQ(D().SavedPropertyValue, "Motor");
  // The Name cell can be typed over; only the value is ever sent.
  TypeIntoCell(D().PropertyGrid, 0, Row, "Title");
  ExpectNothingSent();
}

TEST_F(DesignerProperties, RefusedUpdatePutsTheOldValueBackAndKeepsTheConnection) {
  // Status(1) is a refusal: a box is raised, the cell goes back to Engine, and the connection
  // stays up.
  Peer.On(test::UpdatePropertyRequest(1, 0, "Caption", "Motor"), test::Status(1));
  TypeIntoCell(D().PropertyGrid, 2, PropertyRow("Caption"), "Motor");
  ExpectSent(test::UpdatePropertyRequest(1, 0, "Caption", "Motor"));
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to update property"});
  EXPECT_EQ(PropertyValue("Caption"), "Engine");
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(DesignerProperties, AcceptedUpdateRefreshesTheGaugeRowsButtons) {
  // Only gauge of its page: the selection the reply runs asks for the properties again.
  Peer.On(test::GaugeListRequest(2, true), test::GaugeListReply({{"TouchGauge", "m", 0, 0, 9, 9}}));
  test::ClickTreeRow(D().PageGrid.View(), 2);
  ExpectSent(test::GaugeListRequest(2, true));
  Peer.On(test::PropertiesRequest(2, 0), test::PropertiesReply({{"Caption", "String", "a"}}));
  ClickGaugeRow(1);
  ExpectSent(test::PropertiesRequest(2, 0));
  // Disabled here so the check below shows the reply's re-selection enables it again.
  D().DoAction->set_sensitive(false);
  Peer.On(test::UpdatePropertyRequest(2, 0, "Caption", "b"), test::Status())
      .On(test::PropertiesRequest(2, 0), test::PropertiesReply({{"Caption", "String", "b"}}));
  TypeIntoCell(D().PropertyGrid, 2, 1, "b");
  ExpectSent(test::UpdatePropertyRequest(2, 0, "Caption", "b") + test::PropertiesRequest(2, 0));
  EXPECT_TRUE(D().DoAction->get_sensitive());
}

// The user clicked the other gauge and edited the properties still shown
// before the other gauge's arrived: the edit goes to the gauge it was made
// on, and its refusal leaves the other gauge's rows alone.
TEST_F(DesignerProperties, EditWhileAnotherGaugeIsAskedForGoesToTheGaugeShown) {
  // Gate holds the reply to the new gauge's request until Release.
  Peer.Expect(test::PropertiesRequest(1, 1)).Gate().Reply(test::PropertiesReply(test::BoostProperties()));
  Peer.On(test::UpdatePropertyRequest(1, 0, "Caption", "Motor"), test::Status(1));
  ClickGaugeRow(2);
  // Waits until the peer has received the properties request, so the edit is made while the old
  // gauge's rows are still shown.
  ASSERT_TRUE(Peer.WaitReceived(Sent.size() + test::PropertiesRequest(1, 1).size()));
  TypeIntoCell(D().PropertyGrid, 2, PropertyRow("Caption"), "Motor");
  Peer.Release();
  // The update names gauge (1,0), the one the edit was made on, though the new gauge was already
  // asked for.
  ExpectSent(test::PropertiesRequest(1, 1) + test::UpdatePropertyRequest(1, 0, "Caption", "Motor"));
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to update property"});
  // The refusal does not put Engine back, since the rows now shown are the new gauge's.
  EXPECT_EQ(PropertyValue("Caption"), "Boost");
  EXPECT_EQ(PropertyValue("GaugeX"), "300");
}

TEST_F(DesignerProperties, FileScriptIsFetchedEditedUploadedAndAlwaysSent) {
  const std::string Script = "program action;\r\nbegin\r\nend.";
  // The script is fetched, uploaded with the added line end, and the update is sent even though
  // the name is unchanged.
  Peer.On(test::GetFileRequest("c:\\scripts\\touch.pas"), test::FileReply(Script))
      .On(test::PutFileRequest("c:\\scripts\\touch.pas", Script + "\r\n"), test::Status())
      .On(test::UpdatePropertyRequest(1, 0, "ActionScript", "touch.pas"), test::Status());
  // The lambda runs once the script editor is in its modal loop, standing in for the user.
  test::WhenModal(*ScriptEditor, [&] {
    EXPECT_EQ(ScriptEditor->SynEdit1.Text(), Script);
    ScriptEditor->SynEdit1.SetText(Script + "\r\n");
    test::Press(ScriptEditor->OKButton);
  });
  PressEllipsis("ActionScript");
  ExpectSent(test::GetFileRequest("c:\\scripts\\touch.pas") +
             test::PutFileRequest("c:\\scripts\\touch.pas", Script + "\r\n") +
             test::UpdatePropertyRequest(1, 0, "ActionScript", "touch.pas"));
  EXPECT_TRUE(D().ScriptIsFile);
  EXPECT_TRUE(Messages.empty());
}

// A script name typed before the ellipsis is sent first; the editor then
// opens on that file.
TEST_F(DesignerProperties, ScriptNameTypedBeforeTheEllipsisIsSentThenEdited) {
  const std::string Script = "program other;\r\nbegin\r\nend.";
  for (bool Ok : {false, true}) {
    SCOPED_TRACE(Ok ? "OK" : "Cancel");
    // A different name on each pass makes the typed value differ from the cell's, so its update
    // goes out first.
    const std::string Name = Ok ? "other.pas" : "spare.pas";
    const std::string Remote = "c:\\scripts\\" + Name;
    Peer.On(test::UpdatePropertyRequest(1, 0, "ActionScript", Name), test::Status())
        .On(test::GetFileRequest(Remote), test::FileReply(Script));
    Bytes Expected = test::UpdatePropertyRequest(1, 0, "ActionScript", Name) +
                     test::GetFileRequest(Remote);
    // On Cancel the typed name is sent and the file fetched, but nothing is uploaded and no second
    // update follows.
    if (Ok) {
      Peer.On(test::PutFileRequest(Remote, Script + "\r\n"), test::Status())
          .On(test::UpdatePropertyRequest(1, 0, "ActionScript", Name), test::Status());
      Expected += test::PutFileRequest(Remote, Script + "\r\n") +
                  test::UpdatePropertyRequest(1, 0, "ActionScript", Name);
    }
    test::WhenModal(*ScriptEditor, [&] {
      ScriptEditor->SynEdit1.SetText(Script + "\r\n");
      test::Press(Ok ? ScriptEditor->OKButton : ScriptEditor->Button2);
    });
    kvx::TCellEditor *Editor = EditProperty("ActionScript");
    ASSERT_NE(Editor, nullptr);
    Editor->Entry().set_text(Name);
    Editor->EllipsisButton().clicked();
    ExpectSent(Expected);
    EXPECT_EQ(PropertyValue("ActionScript"), Name);
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DesignerProperties, InlineScriptIsEditedInPlaceAndSent) {
  Peer.On(test::PropertiesRequest(1, 1),
          test::PropertiesReply({{"BooleanScript", "String", "begin end."}}));
  ClickGaugeRow(2);
  ExpectSent(test::PropertiesRequest(1, 1));
  // An inline script is sent as the property value itself, with no file requests.
  Peer.On(test::UpdatePropertyRequest(1, 1, "BooleanScript", "begin x; end."), test::Status());
  test::WhenModal(*ScriptEditor, [&] {
    EXPECT_EQ(ScriptEditor->SynEdit1.Text(), "begin end.");
    ScriptEditor->SynEdit1.SetText("begin x; end.");
    test::Press(ScriptEditor->OKButton);
  });
  PressEllipsis("BooleanScript");
  ExpectSent(test::UpdatePropertyRequest(1, 1, "BooleanScript", "begin x; end."));
  EXPECT_FALSE(D().ScriptIsFile);
  EXPECT_EQ(PropertyValue("BooleanScript"), "begin x; end.");
  // Cancelled: nothing changes, nothing goes.
  test::WhenModal(*ScriptEditor, [&] {
    ScriptEditor->SynEdit1.SetText("other");
    test::Press(ScriptEditor->Button2);
  });
  PressEllipsis("BooleanScript");
  // Gives any late request the chance to be written before the check that none was.
  PumpFor(50);
  ExpectNothingSent();
  EXPECT_EQ(PropertyValue("BooleanScript"), "begin x; end.");
}

TEST_F(DesignerProperties, DescribeAsksForTheGaugesAttributeAndShowsTheLines) {
  D().Memo1.Add("before");
  // The request carries the gauge's Attribute value, RPM, from the properties SetUp loaded.
  Peer.On(test::DescribeRequest("RPM"), test::DescribeReply({"RPM", "Engine speed in rpm"}));
  ASSERT_TRUE(test::Press(D().DescribeButton));
  ExpectSent(test::DescribeRequest("RPM"));
  // The reply's lines replace the memo, so the earlier line is gone.
  EXPECT_EQ(D().Memo1.Count(), 2);
  EXPECT_EQ(D().Memo1.Line(0), "RPM");
  EXPECT_EQ(D().Memo1.Line(1), "Engine speed in rpm");
}

TEST_F(DesignerProperties, DescribeSkipsAnEmptyAttributeAndSaysWhenThereIsNone) {
  // A lower-case attribute row with an empty value is skipped, which leaves no attribute to
  // describe.
  Peer.On(test::PropertiesRequest(1, 1),
          test::PropertiesReply({{"attribute", "String", ""}, {"Caption", "String", "x"}}));
  ClickGaugeRow(2);
  ExpectSent(test::PropertiesRequest(1, 1));
  ASSERT_TRUE(test::Press(D().DescribeButton));
  ExpectNothingSent();
  EXPECT_EQ(Messages, std::vector<std::string>{
                          "Attribute to describe was not found on the current gauge. \r\nSelect a "
                          "gauge with an attribute first or set it to something other than the "
                          "empty string."});
  Peer.On(test::PropertiesRequest(1, 0),
          test::PropertiesReply({{"ATTRIBUTE", "String", ""}, {"Attribute", "String", "TPS"}}));
  ClickGaugeRow(1);
  ExpectSent(test::PropertiesRequest(1, 0));
  Peer.On(test::DescribeRequest("TPS"), test::DescribeReply({"TPS"}));
  ASSERT_TRUE(test::Press(D().DescribeButton));
  ExpectSent(test::DescribeRequest("TPS"));
}

TEST_F(DesignerProperties, DescribeWithNoPropertiesDoesNothing) {
  // With no rows there is nothing to describe, and no box is raised.
  Peer.On(test::PropertiesRequest(1, 1), test::PropertiesReply({}));
  ClickGaugeRow(2);
  ExpectSent(test::PropertiesRequest(1, 1));
  ASSERT_TRUE(test::Press(D().DescribeButton));
  ExpectNothingSent();
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DesignerProperties, DescribeLostWithTheConnectionLeavesTheLog) {
  D().Memo1.Clear();
  D().Memo1.Add("kept");
  Peer.Expect(test::DescribeRequest("RPM")).Drop();
  ASSERT_TRUE(test::Press(D().DescribeButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_EQ(Messages, std::vector<std::string>{"The connection to the server has been lost"});
  // The lost reply leaves the memo as it was.
  EXPECT_EQ(D().Memo1.Text(), "kept");
}

TEST_F(DesignerProperties, FailedPropertiesSaySoAndDisconnect) {
  // Losing the connection here both raises the box and disconnects.
  Peer.Expect(test::PropertiesRequest(1, 1)).Drop();
  ClickGaugeRow(2);
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to get gauge properties"});
}

// The ellipsis editors that open a chooser, answered as a user does.
class PropertyChoosers : public DesignerProperties {
protected:
  void SetUp() override {
    DesignerProperties::SetUp();
    // Four rows, one for each chooser the tests open: attribute, colours, image and font.
    Peer.On(test::PropertiesRequest(1, 1),
            test::PropertiesReply({{"Attribute", "String", "RPM"},
                                   {"Colours", "String", "1,2,3,4,5,6"},
                                   {"BackgroundImageFile", "String", "logo.bmp"},
                                   {"TitleFont", "String", "Arial"}}));
    ClickGaugeRow(2);
    ExpectSent(test::PropertiesRequest(1, 1));
  }
  // Returns the item's position in the list, or -1 when it is absent.
  int ListBoxIndex(kvx::TListBox &List, const std::string &Item) {
    std::vector<std::string> Items = List.Items();
    for (std::size_t I = 0; I < Items.size(); ++I)
      if (Items[I] == Item)
        return static_cast<int>(I);
    return -1;
  }
  // Answers each modal form in the order queued; AllUsed checks every answer was taken.
  test::ModalAnswers Modal;
};

TEST_F(PropertyChoosers, AttributeChosenFromTheControllersListIsSent) {
  // The list came with the designer's load.
  EXPECT_EQ(AttributeForm->AllNames, (std::vector<std::string>{"RPM", "MAP", "TPS"}));
  Modal.Then(*AttributeForm, [&] {
    // Row 1 of the list is MAP, the value sent.
    test::ClickTreeRow(*AttributeForm->ListView1, 1);
    test::Press(AttributeForm->Button1);
  });
  Peer.On(test::UpdatePropertyRequest(1, 1, "Attribute", "MAP"), test::Status());
  PressEllipsis("Attribute");
  ExpectSent(test::UpdatePropertyRequest(1, 1, "Attribute", "MAP"));
  EXPECT_EQ(PropertyValue("Attribute"), "MAP");
  // OK with nothing selected, and Cancel, change nothing.
  Modal.Then(*AttributeForm, [&] {
    AttributeForm->ListView1->get_selection()->unselect_all();
    test::Press(AttributeForm->Button1);
  });
  PressEllipsis("Attribute");
  Modal.Then(*AttributeForm, [&] {
    test::ClickTreeRow(*AttributeForm->ListView1, 2);
    test::Press(AttributeForm->Button2);
  });
  PressEllipsis("Attribute");
  PumpFor(50);
  ExpectNothingSent();
  EXPECT_EQ(PropertyValue("Attribute"), "MAP");
  EXPECT_TRUE(Modal.AllUsed());
}

// Clicking the day panel takes the queued red as the day colour.
TEST_F(PropertyChoosers, ColoursComeInAndGoOutAsSixNumbers) {
  test::ColourChoices Colours;
  Colours.Colours.push_back(kvx::RGBToColor(255, 0, 0));
  Modal.Then(*ColourForm, [&] {
    // The six numbers are read as the day's red, green and blue, then the night's.
    EXPECT_EQ(ColourForm->DayColour, kvx::RGBToColor(1, 2, 3));
    EXPECT_EQ(ColourForm->NightColour, kvx::RGBToColor(4, 5, 6));
    EXPECT_FALSE(ColourForm->Locked->get_active());
    test::ClickWidget(*ColourForm->DayPanel);
    test::Press(ColourForm->Button1);
  });
  Peer.On(test::UpdatePropertyRequest(1, 1, "Colours", "255,0,0,4,5,6"), test::Status());
  PressEllipsis("Colours");
  // Only the first three numbers change; the night colour goes out as it came in.
  ExpectSent(test::UpdatePropertyRequest(1, 1, "Colours", "255,0,0,4,5,6"));
  EXPECT_EQ(PropertyValue("Colours"), "255,0,0,4,5,6");
  EXPECT_TRUE(Modal.AllUsed());
}

TEST_F(PropertyChoosers, ImageChosenFromTheMediaFolderIsSent) {
  // The image chooser lists the bitmaps of the media folder.
  Peer.On(test::DirectoryListRequest("c:\\media", "*.bmp"),
          test::DirectoryListReply({"logo.bmp", "gauge.bmp"}));
  Modal.Then(*MediaForm, [&] {
    ASSERT_TRUE(PumpUntil([&] { return MediaForm->ListBox1.Count() == 2; }));
    EXPECT_EQ(MediaForm->Caption(), "Choose Image");
    EXPECT_TRUE(MediaForm->AddButton->is_visible());
    // The chooser opens with the row's current file selected.
    EXPECT_EQ(MediaForm->ListBox1.ItemIndex(), ListBoxIndex(MediaForm->ListBox1, "logo.bmp"));
    test::ClickTreeRow(MediaForm->ListBox1.View(), ListBoxIndex(MediaForm->ListBox1, "gauge.bmp"));
    test::Press(MediaForm->UseButton);
  });
  Peer.On(test::UpdatePropertyRequest(1, 1, "BackgroundImageFile", "gauge.bmp"), test::Status());
  PressEllipsis("BackgroundImageFile");
  ExpectSent(test::DirectoryListRequest("c:\\media", "*.bmp") +
             test::UpdatePropertyRequest(1, 1, "BackgroundImageFile", "gauge.bmp"));
  EXPECT_EQ(PropertyValue("BackgroundImageFile"), "gauge.bmp");
}

TEST_F(PropertyChoosers, FontChosenFromTheFontsFolderIsSentWithoutItsExtension) {
  Peer.On(test::DirectoryListRequest("c:\\fonts", "*.ttf"),
          test::DirectoryListReply({"Arial.ttf", "Mono.ttf"}));
  Modal.Then(*MediaForm, [&] {
    ASSERT_TRUE(PumpUntil([&] { return MediaForm->ListBox1.Count() == 2; }));
    EXPECT_EQ(MediaForm->Caption(), "Choose Font");
    EXPECT_FALSE(MediaForm->AddButton->is_visible());
    // No button is pressed; the row click alone ends the chooser.
    test::ClickTreeRow(MediaForm->ListBox1.View(), ListBoxIndex(MediaForm->ListBox1, "Mono.ttf"),
                       0, true);
  });
  Peer.On(test::UpdatePropertyRequest(1, 1, "TitleFont", "Mono"), test::Status());
  PressEllipsis("TitleFont");
  ExpectSent(test::DirectoryListRequest("c:\\fonts", "*.ttf") +
             test::UpdatePropertyRequest(1, 1, "TitleFont", "Mono"));
  EXPECT_EQ(PropertyValue("TitleFont"), "Mono");
  EXPECT_TRUE(MediaForm->FontMode);
}

// Text typed before the ellipsis is sent as any typed value is; the chooser
// then opens, and its Cancel leaves the sent value standing.
TEST_F(PropertyChoosers, TextTypedBeforeTheEllipsisIsSentBeforeTheChooserOpens) {
  for (bool Ok : {false, true}) {
    SCOPED_TRACE(Ok ? "OK" : "Cancel");
    // The typed values differ from the cell's and from MAP, so each update is a distinct request.
    const std::string Typed = Ok ? "TPS" : "RPM2";
    Modal.Then(*AttributeForm, [&] {
      test::ClickTreeRow(*AttributeForm->ListView1, 1);
      test::Press(Ok ? AttributeForm->Button1 : AttributeForm->Button2);
    });
    Peer.On(test::UpdatePropertyRequest(1, 1, "Attribute", Typed), test::Status());
    if (Ok)
      Peer.On(test::UpdatePropertyRequest(1, 1, "Attribute", "MAP"), test::Status());
    kvx::TCellEditor *Editor = EditProperty("Attribute");
    ASSERT_NE(Editor, nullptr);
    Editor->Entry().set_text(Typed);
    Editor->EllipsisButton().clicked();
    ASSERT_TRUE(PumpUntil([&] { return Modal.AllUsed(); }));
    Bytes Expected = test::UpdatePropertyRequest(1, 1, "Attribute", Typed);
    if (Ok)
      Expected += test::UpdatePropertyRequest(1, 1, "Attribute", "MAP");
    ExpectSent(Expected);
    // On Cancel the typed value stays; on OK the chooser's MAP replaces it.
    EXPECT_EQ(PropertyValue("Attribute"), Ok ? "MAP" : Typed);
  }
  EXPECT_TRUE(Messages.empty());
}

class AttributeListFailure : public test::DesignerFixture {};

TEST_F(AttributeListFailure, SaysSoKeepsTheConnectionAndTheChoosersList) {
  Start();
  Connect();
  ScriptLoad(1);
  ASSERT_TRUE(test::Press(MainForm->ScreenDesignerButton));
  ExpectSent(LoadRequests(1));
  // The first open loaded three attribute names.
  ASSERT_EQ(AttributeForm->AllNames.size(), 3u);
  Messages.clear();
  // Closing lets the next press open and load the designer again.
  D().Close();
  Peer.On(test::CurrentPageRequest(), Wire().U8(1))
      .On(test::AttributeListRequest(), Wire().Str("X").Str("y").Str("").Str("<END>").U8(1))
      .On(test::PageListRequest(), test::PageListReply(test::SmallPageSet()))
      .On(test::PagesXMLListRequest(), test::PagesXMLListReply());
  ASSERT_TRUE(test::Press(MainForm->ScreenDesignerButton));
  ExpectSent(test::CurrentPageRequest() + test::AttributeListRequest() + test::PageListRequest() +
             test::PagesXMLListRequest());
  EXPECT_EQ(Messages, std::vector<std::string>{"The request to get the attribute list failed"});
  EXPECT_TRUE(MainForm->Connected);
  // The failed load keeps the three names already held rather than taking the partial list.
  EXPECT_EQ(AttributeForm->AllNames.size(), 3u);
}

// Saves a picture of the designer with a gauge's properties and an open
// pick list when KVX_SCREENSHOT_DIR names a folder (tools/screenshot.sh).
TEST_F(DesignerProperties, Screenshot) {
  std::string Dir = test::ScreenshotDir();
  // Without the directory there is nowhere to write, so the test is skipped rather than failed.
  if (Dir.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  D().Window().move(0, 0);
  kvx::TCellEditor *Editor = EditProperty("TextJustification");
  ASSERT_NE(Editor, nullptr);
  // The pick list is open while the picture is taken.
  EXPECT_TRUE(test::SaveScreenshot(Dir + "/screen-designer-properties.png"));
  // Cancelling closes the editor without sending anything.
  Editor->Cancel();
}

} // namespace
