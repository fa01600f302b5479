// The media, colour and attribute choosers, shown modally as the property
// editors show them and answered through their real widgets.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

#include "chooserfixture.h"
#include "designerfixture.h"
#include "designer/attrform.h"
#include "designer/colourpicker.h"
#include "designer/mediachooser.h"
#include "platform/convert.h"
#include "support/filechooser.h"

namespace {

using test::Bytes;
using test::Wire;

// Test fixture for the media chooser: M() reaches the shared form, SetUpMedia and ShowMedia drive
// one showing of it, and LocalFile records each file it writes in Made so TearDown can remove it.
class Choosers : public test::DesignerFixture {
protected:
  // Every test here calls Start() before the first use of M().
  TMediaForm &M() { return *MediaForm; }

  // The caller's set-up of the media chooser for an image or a font property.
  void SetUpMedia(bool Fonts, const std::string &Current) {
    M().CurrentName = Current;
    // Mask and Folder make up the listing request that ShowMedia builds, so a font chooser asks
    // for "*.ttf" under "c:\\fonts" and an image chooser for "*.bmp" under "c:\\media".
    M().Mask = Fonts ? "*.ttf" : "*.bmp";
    M().Folder = Fonts ? "c:\\fonts" : "c:\\media";
    M().FontMode = Fonts;
    // The Setup call comes after the fields are set; the case loop checks the captions and the Use
    // button label only after this call.
    if (Fonts)
      M().SetupForFonts();
    else
      M().SetupForImages();
  }

  // Shows the media chooser modally; Answer runs once the listing of Listed
  // (in the controller's order) has filled the list.
  int ShowMedia(const std::vector<std::string> &Listed, std::function<void()> Answer) {
    // Built from the same Folder and Mask the form holds, so it matches the bytes the chooser
    // sends when shown.
    Bytes Request = test::DirectoryListRequest(M().Folder, M().Mask);
    // The reply is each name, then "<END>", then status 0; Peer serves it when it receives exactly
    // Request.
    Peer.On(Request, test::DirectoryListReply(Listed));
    // Local to this call, so its destructor clears the modal answerer as soon as ShowModal has
    // returned.
    test::ModalAnswers Modal;
    // Captures by reference; the lambda runs only while ShowModal is in progress, when Listed and
    // Answer are still alive.
    Modal.Then(M(), [&] {
      // The list fills only after the reply arrives, so the answer waits for the row count before
      // looking at the rows.
      EXPECT_TRUE(test::PumpUntil([&] { return M().ListBox1.Count() == int(Listed.size()); }));
      // Records the request as sent, so the whole-traffic comparison after ShowModal matches;
      // answers that send more bytes must add them to Sent the same way.
      Sent += Request;
      Settle();
      Answer();
    });
    // Blocks until Answer closes the window, either by a button or by a double click.
    int Result = M().ShowModal();
    // Fails if the form was never shown modally, because the queued answer would then remain.
    EXPECT_TRUE(Modal.AllUsed());
    // Compares all bytes Peer received with every expected request, in order, as hex.
    EXPECT_EQ(test::Hex(Peer.Received()), test::Hex(Sent));
    EXPECT_FALSE(M().Visible());
    return Result;
  }

  // Opened in binary mode, so Contents is written byte for byte, embedded NUL bytes included.
  std::string LocalFile(const std::string &Name, const std::string &Contents) {
    std::string Path = Dir + "/" + Name;
    FILE *F = std::fopen(Path.c_str(), "wb");
    std::fwrite(Contents.data(), 1, Contents.size(), F);
    std::fclose(F);
    Made.push_back(Path);
    return Path;
  }
  // Local files go first, then the base fixture's own tear-down runs.
  void TearDown() override {
    for (const std::string &P : Made)
      std::remove(P.c_str());
    test::DesignerFixture::TearDown();
  }
  std::vector<std::string> Made;
};

TEST_F(Choosers, MediaListsSortedSelectsTheCurrentNameAndReturnsTheChoice) {
  Start();
  EXPECT_EQ(M().Caption(), "Choose Media");
  // Both buttons stay insensitive until Connect().
  EXPECT_FALSE(M().AddButton->is_sensitive()); // until a controller is connected
  EXPECT_FALSE(M().UseButton->is_sensitive());
  Connect();
  EXPECT_TRUE(M().AddButton->is_sensitive());
  EXPECT_TRUE(M().UseButton->is_sensitive());

  // Use presses the Use button; DoubleClickRow double-clicks row Pick; DoubleClickBelow
  // double-clicks the empty area under the rows.
  enum Action { Use, DoubleClickRow, DoubleClickBelow };
  // Listed is the controller's order and Shown the expected list order. In the first case, zeta,
  // logo, Alpha, beta appear as Alpha, beta, logo, zeta, sorted without regard to case, which puts
  // the current "logo.bmp" at Preselected 2. Font cases expect no preselection (-1).
  struct Case {
    const char *What;
    bool Fonts;
    std::string Current;
    std::vector<std::string> Listed, Shown;
    int Preselected;
    int Pick; // row clicked before the action; -1 none
    Action Act;
    int Result;
    std::string Chosen;
  } Cases[] = {
      {"image: current one preselected, Use", false, "logo.bmp",
       {"zeta.bmp", "logo.bmp", "Alpha.bmp", "beta.bmp"},
       {"Alpha.bmp", "beta.bmp", "logo.bmp", "zeta.bmp"}, 2, -1, Use, kvx::mrOK, "logo.bmp"},
      {"image: another row double-clicked", false, "logo.bmp",
       {"zeta.bmp", "logo.bmp", "Alpha.bmp"}, {"Alpha.bmp", "logo.bmp", "zeta.bmp"}, 1, 0,
       DoubleClickRow, kvx::mrOK, "Alpha.bmp"},
      {"font: listed by name, without its extension", true, "Arial",
       {"Verdana.ttf", "arial.ttf", "Arial.ttf"}, {"Arial.ttf", "arial.ttf", "Verdana.ttf"}, -1, 0,
       DoubleClickRow, kvx::mrOK, "Arial"},
      {"font without a dot gives the empty name", true, "Arial", {"plain", "Arial.ttf"},
       {"Arial.ttf", "plain"}, -1, 1, Use, kvx::mrOK, ""},
      {"image after a font: Use with nothing selected changes nothing", false, "gone.bmp",
       {"b.bmp", "a.bmp"}, {"a.bmp", "b.bmp"}, -1, -1, Use, kvx::mrCancel, ""},
      {"double click below the rows with nothing selected changes nothing", false, "",
       {"a.bmp"}, {"a.bmp"}, -1, -1, DoubleClickBelow, kvx::mrCancel, ""},
      {"current name matched without case", false, "LOGO.BMP", {"Logo.bmp", "a.bmp"},
       {"a.bmp", "Logo.bmp"}, 1, -1, Use, kvx::mrOK, "Logo.bmp"},
  };
  // Every case reuses the same form, so each one starts from the state the previous case left,
  // which is why one case is an image chooser shown after a font chooser.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    SetUpMedia(C.Fonts, C.Current);
    // The captions are already set by SetUpMedia, before the chooser is shown.
    EXPECT_EQ(M().Caption(), C.Fonts ? "Choose Font" : "Choose Image");
    EXPECT_EQ(M().AvailableCaption->get_text(), C.Fonts ? "Available Fonts" : "Available Images");
    EXPECT_EQ(M().UseButton->get_label(), C.Fonts ? "Use Font" : "Use Image");
    int Result = ShowMedia(C.Listed, [&] {
      // The Add button is hidden and insensitive only in font mode.
      EXPECT_EQ(M().AddButton->is_visible(), !C.Fonts);
      EXPECT_EQ(M().AddButton->is_sensitive(), !C.Fonts);
      EXPECT_EQ(M().ListBox1.Items(), C.Shown);
      EXPECT_EQ(M().ListBox1.ItemIndex(), C.Preselected);
      if (C.Pick >= 0)
        test::ClickTreeRow(M().ListBox1.View(), C.Pick, 0, C.Act == DoubleClickRow);
      if (C.Act == Use)
        test::Press(M().UseButton);
      else if (C.Act == DoubleClickBelow)
        test::ClickTreeViewBelowRows(M().ListBox1.View(), true);
    });
    EXPECT_EQ(Result, C.Result);
    // Chosen is checked only for OK results; a cancelled case leaves whatever an earlier case
    // chose.
    if (C.Result == kvx::mrOK) {
      EXPECT_EQ(M().Chosen, C.Chosen);
    }
  }
  // Across all seven cases no message was shown.
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Choosers, MediaListingThatFailsKeepsTheListAndTheConnection) {
  Start();
  Connect();
  SetUpMedia(false, "");
  // The first showing fills the list with "a.bmp" from a successful listing.
  ShowMedia({"a.bmp"}, [&] { test::Press(M().CancelButton); });
  Bytes Request = test::DirectoryListRequest("c:\\media", "*.bmp");
  // Status 1 marks this listing as failed, even though it carries "new.bmp".
  Peer.On(Request, test::DirectoryListReply({"new.bmp"}, 1));
  test::ModalAnswers Modal;
  Modal.Then(M(), [&] {
    ExpectSent(Request);
    // The failed listing leaves the rows from the previous showing in place.
    EXPECT_EQ(M().ListBox1.Items(), std::vector<std::string>{"a.bmp"});
    test::Press(M().CancelButton);
  });
  EXPECT_EQ(M().ShowModal(), kvx::mrCancel);
  EXPECT_TRUE(Messages.empty());
  // A failed listing does not drop the connection.
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(Choosers, MediaUploadSendsTheBitmapAndReturnsItsName) {
  Start();
  Connect();
  // The length argument 5 keeps the NUL and 0xff bytes that a plain C-string literal would cut
  // short at the NUL.
  const std::string Bitmap = std::string("BM\x00\x01\xff", 5) + "pixels";
  std::string Path = LocalFile("dial face.bmp", Bitmap);
  SetUpMedia(false, "old.bmp");
  // The remote path joins the chooser's folder and the local file name with a backslash.
  Bytes Upload = test::PutFileRequest("c:\\media\\dial face.bmp", Bitmap);
  test::FileChoice Choice(Path);
  int Result = ShowMedia({"old.bmp"}, [&] {
    // Registered only after the listing, so Peer serves it only for the upload.
    Peer.On(Upload, test::Status(0));
    test::Press(M().AddButton);
    ExpectSent(Upload);
    // The list shows the new image only at the next showing.
    EXPECT_EQ(M().ListBox1.Items(), std::vector<std::string>{"old.bmp"});
    // With no row selected, Use still returns OK, so the uploaded file's name is what becomes the
    // choice.
    M().ListBox1.SetItemIndex(-1);
    test::Press(M().UseButton);
  });
  EXPECT_EQ(Choice.Filters, std::vector<std::string>{"Bitmap Files (*.bmp)"});
  EXPECT_EQ(Result, kvx::mrOK);
  EXPECT_EQ(M().Chosen, "dial face.bmp");
  EXPECT_TRUE(Messages.empty());
  // Nothing was sent after the traffic ShowMedia already compared.
  ExpectNothingSent();
}

TEST_F(Choosers, MediaUploadThatFailsDisconnects) {
  Start();
  Connect();
  std::string Path = LocalFile("logo.bmp", "BMdata");
  SetUpMedia(false, "");
  Bytes Upload = test::PutFileRequest("c:\\media\\logo.bmp", "BMdata");
  test::FileChoice Choice(Path);
  int Result = ShowMedia({"a.bmp"}, [&] {
    // Peer drops the connection when it receives the upload, so no reply ever arrives.
    Peer.Expect(Upload).Drop();
    test::Press(M().AddButton);
    // Added by hand because the upload goes out from inside the answer, before ShowMedia compares
    // all the bytes sent.
    Sent += Upload;
    // The disconnected state closes the chooser.
    EXPECT_TRUE(test::PumpUntil([&] { return !MainForm->Connected; }));
  });
  // Closing on disconnect yields Cancel, not OK.
  EXPECT_EQ(Result, kvx::mrCancel);
  EXPECT_EQ(Messages, std::vector<std::string>{"The connection to the server has been lost"});
  // The buttons go back to the state they had before Connect().
  EXPECT_FALSE(M().AddButton->is_sensitive());
  EXPECT_FALSE(M().UseButton->is_sensitive());
}

TEST_F(Choosers, MediaUploadOfAnUnreadableFileSendsNothing) {
  Start();
  Connect();
  SetUpMedia(false, "");
  // Returning true accepts a file that was never written, so reading it fails.
  kvx::SetOpenDialogAnswerer([&](kvx::TOpenDialog &D) {
    D.FileName = Dir + "/missing.bmp";
    return true;
  });
  ShowMedia({"a.bmp"}, [&] {
    test::Press(M().AddButton);
    test::Press(M().CancelButton);
  });
  // Cleared before the checks, so a failed assertion cannot leave the answerer installed for later
  // tests.
  kvx::SetOpenDialogAnswerer(nullptr);
  // Exactly one dialog was shown, and it is an error.
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Kind, kvx::TDialogKind::Error);
  ExpectNothingSent();
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(Choosers, MediaChooserClosesOnDisconnect) {
  Start();
  Connect();
  SetUpMedia(false, "");
  int Result = ShowMedia({"a.bmp"}, [&] {
    Peer.On(test::LogoutRequest(), Wire().U8(0));
    // A row is selected first, so Cancel is the result even though a selection exists.
    test::ClickTreeRow(M().ListBox1.View(), 0);
    // A failed ASSERT here returns from the lambda only; ShowModal then waits for the chooser to
    // close.
    ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
    Sent += test::LogoutRequest();
    // The chooser closes itself once the main form has disconnected.
    EXPECT_TRUE(test::PumpUntil([&] { return !M().Visible(); }));
  });
  EXPECT_EQ(Result, kvx::mrCancel);
  EXPECT_FALSE(M().UseButton->is_sensitive());
  EXPECT_FALSE(M().AddButton->is_sensitive());
}

// The colour each swatch shows.
kvx::TColor Swatch(Gtk::EventBox *Panel) {
  // Reads the normal-state background colour from the panel's style.
  return kvx::FromGdkColor(Panel->get_style()->get_bg(Gtk::STATE_NORMAL));
}

TEST_F(Choosers, ColoursRoundTripThroughTheirText) {
  Start();
  TColourForm &C = *ColourForm;
  EXPECT_EQ(C.Caption(), "Choose Colours");
  EXPECT_EQ(C.GetColours(), "0,0,0,0,0,0");
  EXPECT_TRUE(C.Locked->get_active());
  C.Show();
  const kvx::TColor Red = kvx::RGBToColor(255, 0, 0), Blue = kvx::RGBToColor(0, 0, 255);
  // Value is passed to SetColours; Colours is the text GetColours gives back afterwards; Raises
  // expects EConvertError.
  struct Case {
    const char *Value;
    std::string Colours; // the text read back
    bool Locked;
    bool Raises;
  } Cases[] = {
      {"255,0,0,255,0,0", "255,0,0,255,0,0", true, false},
      {"255,0,0,0,0,255", "255,0,0,0,0,255", false, false},
      {"255,0,0", "255,0,0,0,0,255", false, false}, // three items: nothing changes
      {"1,2,3,4,5,6,7", "255,0,0,0,0,255", false, false},
      {"", "255,0,0,0,0,255", false, false},
      {"1,2,3,4,5,", "255,0,0,0,0,255", false, true}, // six items, the last empty
      {"1,2,3,4,5,x", "255,0,0,0,0,255", false, true},
      {"1,2,3,4,5,6", "1,2,3,4,5,6", false, false},
      {"256,-1,0,512,257,0", "0,255,0,0,1,0", false, false},
      {" 10 , 20 30,40,50,60", "10,20,30,40,50,60", false, false}, // blanks separate too
      {"\"7\",7,7,\"7\",7,7", "7,7,7,7,7,7", true, false},
      {"$10,0x20,3,16,32,3", "16,32,3,16,32,3", true, false},
  };
  // Cases run in order on one form, so a "nothing changes" row keeps the text of the row before
  // it.
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Value);
    // Six items with one bad item throw, and the colours and the lock keep their old values.
    if (K.Raises)
      EXPECT_THROW(C.SetColours(K.Value), kvx::EConvertError);
    else
      C.SetColours(K.Value);
    EXPECT_EQ(C.GetColours(), K.Colours);
    EXPECT_EQ(C.Locked->get_active(), K.Locked);
    // Lets the swatches take their new colours before their styles are read.
    test::PumpFor(10);
    EXPECT_EQ(Swatch(C.DayPanel), C.DayColour);
    EXPECT_EQ(Swatch(C.NightPanel), C.NightColour);
    // The Red and Blue values are checked only on the one case whose text spells them out.
    if (std::string(K.Value) == "255,0,0,0,0,255") {
      EXPECT_EQ(C.DayColour, Red);
      EXPECT_EQ(C.NightColour, Blue);
    }
  }
  C.Close();
}

TEST_F(Choosers, ColourSwatchesFollowTheLock) {
  Start();
  TColourForm &C = *ColourForm;
  // Both hooks stay installed for the whole test, so each colour dialog opened from a swatch takes
  // the next queued colour.
  test::ColourChoices Dialog;
  test::ModalAnswers Modal;
  const kvx::TColor Yellow = kvx::RGBToColor(255, 255, 0), Blue = kvx::RGBToColor(0, 0, 255),
                    Grey = kvx::RGBToColor(128, 128, 128);
  // Equal day and night halves leave Locked on, as in the first case of the previous test.
  C.SetColours("0,0,0,0,0,0");
  Modal.Then(C, [&] {
    Dialog.Colours = {Yellow};
    // Clicking a swatch opens the colour dialog, and the hook answers it with Yellow and OK.
    test::ClickWidget(*C.DayPanel); // locked: both follow
    EXPECT_EQ(C.GetColours(), "255,255,0,255,255,0");
    C.Locked->clicked();
    ASSERT_FALSE(C.Locked->get_active());
    Dialog.Colours = {Blue};
    test::ClickWidget(*C.NightPanel); // unlocked: only the night colour
    EXPECT_EQ(C.GetColours(), "255,255,0,0,0,255");
    Dialog.Colours = {Grey};
    test::ClickWidget(*C.DayPanel);
    EXPECT_EQ(C.GetColours(), "128,128,128,0,0,255");
    // nullopt makes the hook press Cancel.
    Dialog.Colours = {std::nullopt};
    test::ClickWidget(*C.NightPanel); // cancelled: nothing changes
    EXPECT_EQ(C.GetColours(), "128,128,128,0,0,255");
    EXPECT_EQ(Swatch(C.DayPanel), Grey);
    EXPECT_EQ(Swatch(C.NightPanel), Blue);
    test::Press(C.Button1);
  });
  EXPECT_EQ(C.ShowModal(), kvx::mrOK);
  // Each dialog opened on the colour its swatch showed.
  EXPECT_EQ(Dialog.Preset, (std::vector<kvx::TColor>{0, Yellow, Yellow, Blue}));
  // The colours and the lock stay for the next use; Cancel is the caller's to heed.
  Modal.Then(C, [&] { test::Press(C.Button2); });
  // Cancel returns mrCancel but keeps the colours and the unlocked state for the next use.
  EXPECT_EQ(C.ShowModal(), kvx::mrCancel);
  EXPECT_EQ(C.GetColours(), "128,128,128,0,0,255");
  EXPECT_FALSE(C.Locked->get_active());
}

class AttributeChooser : public Choosers {
protected:
  // Reads column 0 of the view's model, so only the rows that pass the current search are listed.
  std::vector<std::string> Listed() {
    std::vector<std::string> Names;
    for (auto &Row : AttributeForm->ListView1->get_model()->children()) {
      std::string Name;
      Row.get_value(0, Name);
      Names.push_back(Name);
    }
    return Names;
  }
  // "CLT" matches "rpm" only through its description, which contains "Rpm".
  const std::vector<std::string> Names{"RPM", "MAP", "TPS", "rpmlimit", "CLT"};
  const std::vector<std::string> Descriptions{"Engine speed", "Manifold pressure", "Throttle",
                                              "Rev limiter", "Coolant (independent of Rpm)"};
};

// "rpm" matches the names RPM and rpmlimit and CLT's description, without regard to case; "PRESS"
// matches only "Manifold pressure".
TEST_F(AttributeChooser, SearchFiltersNamesAndDescriptions) {
  Start();
  TAttributeForm &A = *AttributeForm;
  EXPECT_EQ(A.Caption(), "Choose Attribute");
  EXPECT_EQ(A.ListView1->get_column(0)->get_title(), "Short Name");
  EXPECT_EQ(A.ListView1->get_column(1)->get_title(), "Description");
  EXPECT_TRUE(Listed().empty()); // before the first list
  A.SetAttributes(Names, Descriptions);
  EXPECT_EQ(Listed(), Names);
  struct Case {
    const char *Search;
    std::vector<std::string> Shown;
  } Cases[] = {
      {"rpm", {"RPM", "rpmlimit", "CLT"}},
      {"PRESS", {"MAP"}},
      {"t", {"TPS", "rpmlimit", "CLT"}},
      {"nothing like it", {}},
      {"", {"RPM", "MAP", "TPS", "rpmlimit", "CLT"}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Search);
    A.SearchEdit->set_text(C.Search);
    EXPECT_EQ(Listed(), C.Shown);
  }
  // A new list replaces the old one.
  A.SetAttributes({"EGT"}, {"Exhaust gas temperature"});
  EXPECT_EQ(Listed(), std::vector<std::string>{"EGT"});
}

TEST_F(AttributeChooser, OkAndDoubleClickReturnTheSelectedName) {
  Start();
  TAttributeForm &A = *AttributeForm;
  A.SetAttributes(Names, Descriptions);
  // The search text stays set across all the showings below.
  A.SearchEdit->set_text("rpm");
  test::ModalAnswers Modal;
  struct Case {
    const char *What;
    std::function<void()> Answer;
    int Result;
    std::string Selected;
  } Cases[] = {
      {"row clicked, OK",
       [&] {
         // The search text stayed and is selected, ready to be typed over.
         EXPECT_TRUE(A.SearchEdit->is_focus());
         int Start = -1, End = -1;
         EXPECT_TRUE(A.SearchEdit->get_selection_bounds(Start, End));
         // A selection of length 3 covers exactly "rpm".
         EXPECT_EQ(End - Start, 3);
         EXPECT_EQ(Listed(), (std::vector<std::string>{"RPM", "rpmlimit", "CLT"}));
         // Row 1 of the filtered list (RPM, rpmlimit, CLT) is rpmlimit.
         test::ClickTreeRow(*A.ListView1, 1);
         test::Press(A.Button1);
       },
       kvx::mrOK, "rpmlimit"},
      {"row double-clicked", [&] { test::ClickTreeRow(*A.ListView1, 2, 1, true); }, kvx::mrOK,
       "CLT"},
      {"OK with nothing selected changes nothing",
       [&] {
         A.ListView1->get_selection()->unselect_all();
         test::Press(A.Button1);
       },
       kvx::mrCancel, ""},
      {"double click below the rows with nothing selected",
       [&] {
         A.ListView1->get_selection()->unselect_all();
         test::ClickTreeViewBelowRows(*A.ListView1, true);
       },
       kvx::mrCancel, ""},
      {"Cancel", [&] { test::ClickTreeRow(*A.ListView1, 0); test::Press(A.Button2); },
       kvx::mrCancel, "RPM"},
  };
  // One answer is queued per showing; cases run in order on the same form.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    Modal.Then(A, C.Answer);
    EXPECT_EQ(A.ShowModal(), C.Result);
    // The Cancel case still reports "RPM", because the row clicked before Cancel stays selected.
    EXPECT_EQ(A.GetSelectedAttribute(), C.Selected);
  }
}

// Pictures of the three choosers when KVX_SCREENSHOT_DIR names a folder.
TEST_F(Choosers, Screenshot) {
  std::string Shots = test::ScreenshotDir();
  // Without a folder set, the test is skipped rather than failed.
  if (Shots.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  Start();
  Connect();
  SetUpMedia(false, "logo.bmp");
  ShowMedia({"logo.bmp", "needle.bmp", "background.bmp"}, [&] {
    // Each window is moved to the top-left corner before its screenshot is taken.
    M().Window().move(0, 0);
    EXPECT_TRUE(test::SaveScreenshot(Shots + "/media-chooser.png"));
    test::Press(M().CancelButton);
  });
  ColourForm->SetColours("255,255,255,255,0,0");
  ColourForm->Window().move(0, 0);
  ColourForm->Show();
  EXPECT_TRUE(test::SaveScreenshot(Shots + "/colour-chooser.png"));
  ColourForm->Close();
  AttributeForm->SetAttributes({"RPM", "MAP", "TPS"}, {"Engine speed", "Manifold pressure", "Throttle"});
  AttributeForm->Window().move(0, 0);
  AttributeForm->Show();
  EXPECT_TRUE(test::SaveScreenshot(Shots + "/attribute-chooser.png"));
  AttributeForm->Close();
}

} // namespace
