/*
 * Exercises the settings dialog reached from the tray menu, with a prompt service that records
 * every message and answers input and folder requests from queued texts. Opening the dialog copies
 * the application state into its tabs. OK checks every field, stores all of them into the state
 * and writes the settings file, while Cancel, the frame and invalid input leave the state as it
 * was. Removing an allowed ID takes effect at once, whereas servers added or removed change only
 * the dialog's list until OK. Other tests cover Enter handling, the window-mode switch, the layout
 * of every tab, and how an unnamed grant is shown through a live peer node.
 */
#include "app/ui/settings_dialog_fixture.h"
#include "core/network/node_bring_up.h"
#include "core/settings/program_settings.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "qellib/qel.h"
#include "qellib/settings.h"
#include "support/free_port.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>

namespace tornel::test {
namespace {

TEST_F(SettingsDialogTest, TheTrayItemFillsEveryControlFromTheSettingsAndShowsTheDialog) {
    // Each setting gets its own distinct value, so a control filled from the wrong setting shows
    // up in the checks below.
    state.Name = "Ann";
    state.Timeout = 1500;
    state.Port = 20300;
    state.HideSystemFiles = false;
    state.Compression = true;
    state.MaxDL = 5;
    state.FileChunk = 64;
    state.DownloadPath = "/srv/in";
    state.ShowDLWindow = true;
    state.ShowTransWindow = false;
    state.NewUI = false;
    state.ShowOther = true;
    // The refresh field shows this interval divided by 60000: 90000 shows as "1.5", and the OK
    // test below stores "0.5" as 30000.
    state.refreshInterval = 90000;
    state.serverList.add("s1", "s1");
    state.serverList.add("s2:20210", "s2:20210");
    allow("A1", "Tom");
    allow("B2", "");

    settings.mnuSettings->trigger();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.windowTitle(), "Settings");
    EXPECT_EQ(general().txtName->text(), "Ann");
    EXPECT_EQ(network().txtTimeout->text(), "1500");
    EXPECT_EQ(network().txtPort->text(), "20300");
    EXPECT_FALSE(advanced().chkHideSystem->isChecked());
    EXPECT_TRUE(advanced().chkCompression->isChecked());
    EXPECT_EQ(downloads().txtMaxDL->text(), "5");
    EXPECT_EQ(network().txtFileChunk->text(), "64");
    EXPECT_EQ(downloads().txtDownloads->text(), "/srv/in");
    EXPECT_TRUE(downloads().chkDLWindow->isChecked());
    EXPECT_FALSE(downloads().chkTransWindow->isChecked());
    // NewUI false is shown by the multiple-windows option, with the single-window option cleared.
    EXPECT_FALSE(interfaceTab().optIntNew->isChecked());
    EXPECT_TRUE(interfaceTab().optIntStd->isChecked());
    EXPECT_TRUE(advanced().chkShowOther->isChecked());
    EXPECT_EQ(advanced().txtRefreshInt->text(), "1.5");
    EXPECT_EQ(shownLines(*network().lstServers), (std::vector<std::string>{"s1", "s2:20210"}));
    // A grant without a name, of a node nobody knows, shows its node's ID.
    EXPECT_EQ(shownLines(*general().lstAllowed), (std::vector<std::string>{"Tom", "B2"}));

    // Opening it again drops the edits that were not confirmed; the tab stays.
    general().txtName->setText("Edited");
    network().lstServers->clear();
    dialog().tabSettings->setCurrentIndex(2);
    // Calling the click handler on the dialog that is already shown reloads every field from
    // state, while the chosen tab, index 2, stays current.
    settings.mnuSettings_Click();
    EXPECT_EQ(general().txtName->text(), "Ann");
    EXPECT_EQ(network().lstServers->count(), 2);
    EXPECT_EQ(dialog().tabSettings->currentIndex(), 2);
}

TEST_F(SettingsDialogTest, TheTabsAndButtonsCarryTheirCaptions) {
    QStringList tabs;
    // Reading every caption in order also pins the tab indexes the bad-value test relies on: 1
    // Downloads, 2 Network, 4 Advanced.
    for (int i = 0; i < dialog().tabSettings->count(); ++i) {
        tabs << dialog().tabSettings->tabText(i);
    }
    EXPECT_EQ(tabs, (QStringList{"General", "Downloads", "Network", "Interface", "Advanced"}));
    EXPECT_EQ(dialog().cmdOK->text(), "&OK");
    EXPECT_EQ(dialog().cmdCancel->text(), "&Cancel");
    EXPECT_EQ(network().cmdLocal->text(), "Find &Local");
    EXPECT_EQ(interfaceTab().optIntNew->text(), "Single Window");
    EXPECT_EQ(interfaceTab().optIntStd->text(), "Multiple Windows");
    EXPECT_EQ(settings.findChild<QPushButton*>("cmdShared")->text(), "C&hange");
}

TEST_F(SettingsDialogTest, OkStoresEveryFieldAndWritesTheSettingsFile) {
    settings.mnuSettings_Click();
    general().txtName->setText("Renamed");
    downloads().txtDownloads->setText("/data/in");
    // 3.5 is not a whole number; the state keeps it rounded to 4, and the dialog opened again
    // shows "4".
    downloads().txtMaxDL->setText("3.5");
    downloads().chkDLWindow->setChecked(true);
    downloads().chkTransWindow->setChecked(false);
    network().txtPort->setText("20444");
    network().txtTimeout->setText("2500");
    network().txtFileChunk->setText("32");
    interfaceTab().optIntStd->setChecked(true);
    advanced().txtRefreshInt->setText("0.5");
    advanced().chkHideSystem->setChecked(false);
    advanced().chkCompression->setChecked(false);
    advanced().chkShowOther->setChecked(true);
    // listServers replaces the list's lines; the state's server list takes them only when OK is
    // pressed.
    network().listServers({"one", "two:20210"});

    dialog().cmdOK->click();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_TRUE(prompts->shown.empty());

    // A new state loaded from the same folder shows that the values reached the settings file and
    // not only memory; both states get the same checks.
    AppState reloaded(folder.path(), CommandLine());
    loadSettings(reloaded);
    const AppState* both[] = {&state, &reloaded};
    for (const AppState* s : both) {
        EXPECT_EQ(s->Name, "Renamed");
        EXPECT_EQ(s->DownloadPath, "/data/in");
        EXPECT_EQ(s->MaxDL, 4);
        EXPECT_TRUE(s->ShowDLWindow);
        EXPECT_FALSE(s->ShowTransWindow);
        EXPECT_EQ(s->Port, 20444);
        EXPECT_EQ(s->Timeout, 2500);
        EXPECT_EQ(s->FileChunk, 32);
        EXPECT_FALSE(s->NewUI);
        EXPECT_EQ(s->refreshInterval, 30000);
        EXPECT_FALSE(s->HideSystemFiles);
        EXPECT_FALSE(s->Compression);
        EXPECT_TRUE(s->ShowOther);
        EXPECT_EQ(s->serverList.snapshot(), (std::vector<std::string>{"one", "two:20210"}));
    }
    EXPECT_TRUE(state.serverList.exists("two:20210"));

    // Opened again, the dialog shows what was stored.
    settings.mnuSettings_Click();
    EXPECT_EQ(downloads().txtMaxDL->text(), "4");
    EXPECT_EQ(advanced().txtRefreshInt->text(), "0.5");
    EXPECT_TRUE(interfaceTab().optIntStd->isChecked());
}

TEST_F(SettingsDialogTest, ABadValueOnAnyTabIsNamedChosenAndChangesNothing) {
    // field is the line edit's object name, typed the bad text, tab the index the dialog must
    // switch to, and named the label the error prompt must start with.
    struct Case {
        const char* field;
        const char* typed;
        int tab;
        const char* named;
    };
    const Case cases[] = {
        {"txtMaxDL", "0", 1, "Maximum simultaneous downloads"},
        {"txtPort", "12a", 2, "Listen port"},
        {"txtPort", "70000", 2, "Listen port"},
        {"txtTimeout", "", 2, "Network timeout"},
        {"txtFileChunk", "none", 2, "File chunk size"},
        {"txtRefreshInt", "soon", 4, "Refresh interval"},
    };
    // Each case starts on tab 0 with the name also changed, so a rejected OK must store not even
    // the valid name.
    for (const Case& c : cases) {
        prompts->shown.clear();
        settings.mnuSettings_Click();
        dialog().tabSettings->setCurrentIndex(0);
        general().txtName->setText("Changed");
        auto* field = settings.findChild<QLineEdit*>(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        field->setText(c.typed);
        dialog().cmdOK_Click();
        EXPECT_TRUE(settings.isVisible()) << c.typed;
        ASSERT_EQ(prompts->shown.size(), 1U) << c.typed;
        // rfind from position 0 tests whether the prompt starts with the field's label.
        EXPECT_EQ(prompts->shown[0].text.rfind(c.named, 0), 0U) << prompts->shown[0].text;
        EXPECT_EQ(prompts->shown[0].icon, PromptIcon::Exclamation);
        EXPECT_EQ(dialog().tabSettings->currentIndex(), c.tab) << c.typed;
        // The bad field's whole text is selected, so typing replaces it.
        EXPECT_EQ(field->selectedText(), field->text());
        // "Tornel User" is the name the state holds before the dialog stores anything.
        EXPECT_EQ(state.Name, "Tornel User") << c.typed;
    }
    // A server listed twice, letter case aside.
    prompts->shown.clear();
    // Servers differing only in letter case count as one: the prompt names the later spelling, the
    // network tab is chosen, and neither the state nor Settings.xml is written.
    settings.mnuSettings_Click();
    network().listServers({"Box", "box"});
    dialog().cmdOK_Click();
    ASSERT_EQ(prompts->shown.size(), 1U);
    EXPECT_EQ(prompts->shown[0].text, "The server \"box\" is listed more than once.");
    EXPECT_EQ(dialog().tabSettings->currentIndex(), 2);
    EXPECT_TRUE(state.serverList.empty());
    EXPECT_FALSE(platform::fileStatus(folder.file("Settings.xml")));
    EXPECT_EQ(logText(), "");
}

TEST_F(SettingsDialogTest, CancelAndTheFrameOnlyHideTheWindow) {
    settings.mnuSettings_Click();
    general().txtName->setText("Not kept");
    dialog().cmdCancel->click();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(state.Name, "Tornel User");

    settings.mnuSettings_Click();
    // close() returns false because the close is refused; the dialog hides instead and is not set
    // to delete itself, so the tray object stays usable.
    EXPECT_FALSE(settings.close());
    EXPECT_FALSE(settings.isVisible());
    EXPECT_FALSE(settings.testAttribute(Qt::WA_DeleteOnClose));
    // The tray and its menu still work.
    settings.systemTray_MouseUp(2);
    EXPECT_EQ(QApplication::activePopupWidget(), settings.mnuPopup);
}

TEST_F(SettingsDialogTest, RemovingAnAllowedIdActsAtOnceAndOutlastsCancel) {
    allow("A1", "Tom");
    allow("B2", "Ann");
    allow("C3", "Kim");
    settings.mnuSettings_Click();
    general().cmdRemoveAllowed->click();  // nothing chosen
    EXPECT_EQ(state.allowedIDs.count(), 3U);

    // Row 1 is Ann's grant; removing it changes state at once, and the Cancel that follows does
    // not bring it back.
    general().lstAllowed->setCurrentRow(1);
    general().cmdRemoveAllowed->click();
    EXPECT_EQ(shownLines(*general().lstAllowed), (std::vector<std::string>{"Tom", "Kim"}));
    dialog().cmdCancel_Click();
    ASSERT_EQ(state.allowedIDs.count(), 2U);
    // The grant collection is indexed from 1 here; the two left are A1 and C3, in their original
    // order.
    EXPECT_EQ(state.allowedIDs.item(1)->id, "A1");
    EXPECT_EQ(state.allowedIDs.item(2)->id, "C3");
}

// Users allowed for a while, or whose while is over, do not "always have
// permission": only the permanent grants are listed, and Remove takes out
// the permanent grant on the chosen line.
TEST_F(SettingsDialogTest, OnlyPermanentGrantsAreListedAndRemoved) {
    // Adds an unnamed grant whose expiry is measured against platform::tickCount(): 300000 ticks
    // ahead is still running, one tick behind has lapsed.
    const auto allowFor = [&](const std::string& id, int64_t expires) {
        auto grant = std::make_shared<cAllowedID>();
        grant->id = id;
        grant->Expires = expires;
        state.allowedIDs.add(std::move(grant));
    };
    allowFor("RUNNING", platform::tickCount() + 300000);
    allow("A1", "Tom");
    allowFor("EXPIRED", platform::tickCount() - 1);
    allow("C3", "Kim");
    settings.mnuSettings_Click();
    EXPECT_EQ(shownLines(*general().lstAllowed), (std::vector<std::string>{"Tom", "Kim"}));

    // Row 1 of the shown list is Kim, so C3 is removed while the timed grants keep their places
    // around A1.
    general().lstAllowed->setCurrentRow(1);
    general().cmdRemoveAllowed->click();
    EXPECT_EQ(shownLines(*general().lstAllowed), (std::vector<std::string>{"Tom"}));
    std::vector<std::string> kept;
    for (const auto& entry : state.allowedIDs) {
        kept.push_back(entry.item->id);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"RUNNING", "A1", "EXPIRED"}));
}

// Enter is OK, from a field, a check box or a list; a button that has the
// keyboard is pressed instead, as in every dialog of the desktop.
TEST_F(SettingsDialogTest, EnterIsOkUnlessAButtonHasTheKeyboard) {
    settings.mnuSettings_Click();
    general().txtName->setText("Renamed");
    // Return in a line edit confirms the dialog and stores the typed name.
    QTest::keyClick(general().txtName, Qt::Key_Return);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(state.Name, "Renamed");

    settings.mnuSettings_Click();
    downloads().chkDLWindow->setChecked(!state.ShowDLWindow);
    const bool chosen = downloads().chkDLWindow->isChecked();
    // Keypad Enter carries KeypadModifier and still counts as plain Enter.
    QTest::keyClick(downloads().chkDLWindow, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(state.ShowDLWindow, chosen);

    settings.mnuSettings_Click();
    network().listServers({"one"});
    network().lstServers->setCurrentRow(0);
    QTest::keyClick(network().lstServers, Qt::Key_Return);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(state.serverList.count(), 1U);

    // Enter with a modifier is not OK.
    settings.mnuSettings_Click();
    QTest::keyClick(general().txtName, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(settings.isVisible());

    allow("A1", "Tom");
    settings.mnuSettings_Click();
    general().lstAllowed->setCurrentRow(0);
    // Return on the focused Remove button presses it: A1's grant is removed and the dialog stays
    // open.
    QTest::keyClick(general().cmdRemoveAllowed, Qt::Key_Return);
    EXPECT_TRUE(settings.isVisible());
    EXPECT_TRUE(state.allowedIDs.empty());

    general().txtName->setText("Not kept");
    // Return on Cancel cancels, so the name typed just before is not kept.
    QTest::keyClick(dialog().cmdCancel, Qt::Key_Return);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(state.Name, "Renamed");
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(SettingsDialogTest, AGrantWithoutANameShowsTheNodesNameAsTheLibraryKnowsIt) {
    // Gives the peer a fixed node ID through the library's settings XML, so the grant below can
    // refer to it.
    qel::cSettings advanced;
    advanced.SaveSetting("nodeID", std::string("PEER-NODE"));
    qel::cQEL peer;
    const int peerPort = freePort();
    peer.Initialise("Kitchen PC", peerPort, qel::role_Peer, "TORNEL_NODE", "", advanced.getXML());
    peer.Listen();
    state.NodeGUID = "OWN-NODE";
    state.Port = freePort();
    initNetwork(state);
    // An empty result from Connect is treated as a failed connection.
    ASSERT_FALSE(state.qelSession->Connect("127.0.0.1:" + std::to_string(peerPort)).empty());
    // The node learns the peer's description by asking it once.
    ASSERT_EQ(state.qelSession->getNodeInfo("PEER-NODE", false).front().ID, "PEER-NODE");

    allow("A1", "Tom");
    allow("PEER-NODE", "");  // a grant for a while carries no name
    allow("GONE-NODE", "");
    settings.mnuSettings_Click();
    // Each unnamed grant's line shows the node's name as the library knows it: the reachable peer
    // shows "Kitchen PC", and the unknown node falls back to its ID.
    EXPECT_EQ(shownLines(*general().lstAllowed),
              (std::vector<std::string>{"Tom", "Kitchen PC", "GONE-NODE"}));
    EXPECT_EQ(state.allowedIDs.item(2)->Name, "") << "only the line shows the name";
    // Both nodes are shut down so no listener outlives the test.
    state.qelSession->shutDown();
    peer.shutDown();
}

TEST_F(SettingsDialogTest, ChangeShowsTheSharingViewAndTheDialogStays) {
    settings.mnuSettings_Click();
    general().cmdShared->click();
    EXPECT_TRUE(sharing().Visible());
    EXPECT_TRUE(settings.isVisible());
}

TEST_F(SettingsDialogTest, AddingAServerTakesWhatIsTypedButNoRepeat) {
    settings.mnuSettings_Click();
    // Queued answers for four Add prompts: the empty one adds nothing, the padded mixed-case name
    // is added as typed, the bare lower-case name counts as a different entry, and the padded
    // upper-case name repeats the first, letter case aside, so it is refused.
    prompts->texts = {"", "  Host.Example ", "host.example", "  HOST.EXAMPLE "};
    for (int i = 0; i < 4; ++i) {
        network().cmdAddNode->click();
    }
    EXPECT_EQ(shownLines(*network().lstServers),
              (std::vector<std::string>{"  Host.Example ", "host.example"}));
    // Four input prompts plus one warning make five.
    ASSERT_EQ(prompts->shown.size(), 5U);
    EXPECT_EQ(prompts->shown[0].text, "Enter the name of the computer to add:");
    EXPECT_EQ(prompts->shown[0].title, "Add Server");
    EXPECT_EQ(prompts->shown[4].text, "\"  HOST.EXAMPLE \" is listed already.");
    EXPECT_EQ(prompts->shown[4].icon, PromptIcon::Exclamation);
    EXPECT_TRUE(state.serverList.empty()) << "the list becomes the servers on OK";

    network().cmdRemoveNode->click();  // nothing chosen
    EXPECT_EQ(network().lstServers->count(), 2);
    network().lstServers->setCurrentRow(0);
    // With row 0 chosen, the padded entry is the one removed.
    network().cmdRemoveNode->click();
    EXPECT_EQ(shownLines(*network().lstServers), std::vector<std::string>{"host.example"});
}

TEST_F(SettingsDialogTest, BrowseReplacesTheFolderTextOnlyWhenAFolderIsChosen) {
    state.DownloadPath = "/old";
    settings.mnuSettings_Click();
    // The second answer is empty, standing for a cancelled pick, which leaves the field as it was.
    prompts->texts = {"/picked/folder", ""};
    downloads().cmdBrowse->click();
    EXPECT_EQ(downloads().txtDownloads->text(), "/picked/folder");
    EXPECT_EQ(state.DownloadPath, "/old");
    downloads().cmdBrowse->click();
    EXPECT_EQ(downloads().txtDownloads->text(), "/picked/folder");
    // Each pick opens at the folder the field holds.
    EXPECT_EQ(prompts->startFolders, (std::vector<std::string>{"/old", "/picked/folder"}));
    // Only OK copies the field into DownloadPath.
    dialog().cmdOK_Click();
    EXPECT_EQ(state.DownloadPath, "/picked/folder");
}

TEST_F(SettingsDialogTest, FindLocalComesBackWhenTheSearchFails) {
    settings.mnuSettings_Click();
    // With no discovery object the search fails at once; the button must get back its caption, its
    // enabled state and the normal cursor, and the failure is logged under the handler's name.
    ASSERT_FALSE(state.discovery);
    network().cmdLocal->click();
    EXPECT_EQ(network().cmdLocal->text(), "Find &Local");
    EXPECT_TRUE(network().cmdLocal->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(logText(),
              "[cmdLocal_Click] Error 91: Object variable or With block variable not set\r\n");
}

// The plain windows of the multiple-windows mode, counting what is asked of them.
struct RecordingClassicWindows : ui::ClassicWindows {
    void showUsersWindow() override { ++usersShown; }
    void displayTransfersWindow() override { ++transfersShown; }
    int usersShown = 0;
    int transfersShown = 0;
};

TEST_F(SettingsDialogTest, SwitchingTheWindowModeShowsTheOtherModesWindows) {
    RecordingClassicWindows classic;
    // The views use the recording windows for multiple-windows mode; they are reset at the end
    // because classic is a local that dies with the test.
    views.setClassicWindows(&classic);
    settings.mnuSettings_Click();
    interfaceTab().imgUsers->click();  // a click on a picture chooses its mode
    EXPECT_TRUE(interfaceTab().optIntStd->isChecked());
    dialog().cmdOK_Click();
    // In multiple-windows mode, Explore and Transfers go to the plain windows, and the explore
    // view stays hidden.
    settings.mnuExplore->trigger();
    settings.mnuTransfers->trigger();
    EXPECT_EQ(classic.usersShown, 1);
    EXPECT_EQ(classic.transfersShown, 1);
    EXPECT_FALSE(explore().Visible());

    settings.mnuSettings_Click();
    // Back in single-window mode, Explore shows the explore view, and the users window is not
    // asked for again.
    interfaceTab().optIntNew->setChecked(true);
    dialog().cmdOK_Click();
    settings.mnuExplore->trigger();
    EXPECT_TRUE(explore().Visible());
    EXPECT_EQ(classic.usersShown, 1);
    views.setClassicWindows(nullptr);
}

TEST_F(SettingsDialogTest, EveryTabFitsItsControlsInside) {
    settings.mnuSettings_Click();
    for (int tab = 0; tab < dialog().tabSettings->count(); ++tab) {
        dialog().tabSettings->setCurrentIndex(tab);
        QWidget* page = dialog().tabSettings->currentWidget();
        QApplication::processEvents();
        // Only visible, named controls are checked: each must lie inside its page and be at least
        // as wide as its minimum size hint.
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->objectName().isEmpty()) {
                continue;
            }
            const QRect inPage(control->mapTo(page, QPoint(0, 0)), control->size());
            EXPECT_TRUE(page->rect().contains(inPage))
                << control->objectName().toStdString() << " on tab " << tab;
            EXPECT_GE(control->width(), control->minimumSizeHint().width())
                << control->objectName().toStdString();
        }
    }
}

TEST_F(SettingsDialogTest, InALargerWindowTheListsTakeTheSpareHeight) {
    settings.mnuSettings_Click();
    QApplication::processEvents();
    // The two lists that stretch, each with the tab it lives on; a list is measured only while its
    // tab is current, because only then is it laid out.
    const struct {
        int tab;
        QWidget* list;
    } lists[] = {{0, general().lstAllowed}, {2, network().lstServers}};
    std::vector<int> designHeights;
    for (const auto& [tab, list] : lists) {
        dialog().tabSettings->setCurrentIndex(tab);
        QApplication::processEvents();
        designHeights.push_back(list->height());
    }
    // 300 pixels taller; each list must gain at least 250 of them and still fit inside its page.
    settings.resize(settings.width(), settings.height() + 300);
    for (size_t k = 0; k < std::size(lists); ++k) {
        const auto& [tab, list] = lists[k];
        dialog().tabSettings->setCurrentIndex(tab);
        QApplication::processEvents();
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_GE(list->height(), designHeights[k] + 250);
        QWidget* page = dialog().tabSettings->currentWidget();
        EXPECT_TRUE(page->rect().contains(QRect(list->mapTo(page, QPoint(0, 0)), list->size())));
    }
}

}  // namespace
}  // namespace tornel::test
