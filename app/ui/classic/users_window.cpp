/*
 * Shows the online users as a list to pick one from, to open their shared files, start a chat or
 * send them a file. showUsers runs a search. While the session is still connecting, it only shows
 * a notice and marks a refresh as pending. Otherwise it shows a Searching entry, drives a progress
 * bar from timLoad, asks the session for nodes and hands the answer to listUsers. The tool bar's
 * buttons lead to openFiles, chat or sendFile, which look the chosen row's ID up again through
 * knownNode. Form_Resize lays the controls out in twips and runs again whenever the tool bar is
 * shown or hidden, since the heading and list move with it.
 */
#include "ui/classic/users_window.h"

#include "core/log/guarded.h"
#include "core/network/session.h"
#include "core/state/app_state.h"
#include "platform/ascii.h"
#include "platform/event_loop.h"
#include "ui/classic/classic_look.h"
#include "ui/controls/make_child.h"
#include "ui/controls/picture_box.h"
#include "ui/skin/classic_skin.h"
#include "ui/skin/skin.h"
#include "ui/views/core_actions.h"

#include <QFont>

#include <algorithm>

namespace tornel::ui {

namespace {

// The progress step: timLoad fires this often and each tick adds this much to the bar, so the bar
// counts milliseconds.
constexpr int kLoadIntervalMs = 100;
constexpr Twips kMargin = 165;
// The heading sits just under the tool bar; Form_Resize moves it to the top while the tool bar is
// hidden.
constexpr Twips kHeadingTop = KeyedToolBar::kHeight;
constexpr Twips kHeadingHeight = 630;
constexpr Twips kListGap = 120;  // between the heading and the list
// The list's starting top for the tool bar layout; Form_Resize works it out again from the
// heading's actual top.
constexpr Twips kListTop = kHeadingTop + kHeadingHeight + kListGap;
constexpr Twips kBottomRowFromBottom = 450;  // from the inner bottom to the bottom line's top
constexpr Twips kRowHeight = 255;
constexpr Twips kBarWidth = 1800;
constexpr Twips kLinkWidth = 1500;

// Tool bar button keys, which setUserButtons and tbMain_ButtonClick use to tell the buttons apart.
const QString kFiles = QStringLiteral("files");
const QString kChat = QStringLiteral("chat");
const QString kSend = QStringLiteral("send");

// The node the library knows under `nodeID` (from its tables when it can),
// or nothing.
std::optional<qel::typNodeInfo> knownNode(AppState& state, const std::string& nodeID) {
    // An empty ID names no node, so the library is not asked.
    if (nodeID.empty()) {
        return std::nullopt;
    }
    const std::vector<qel::typNodeInfo> found = session(state).getNodeInfo(nodeID, true);
    // Only the first match counts, and an answer whose first entry has no ID is read as no node.
    if (found.empty() || found.front().ID.empty()) {
        return std::nullopt;
    }
    return found.front();
}

}  // namespace

UsersWindow::UsersWindow(AppState& state, CoreActions& core)
    : Form(QStringLiteral("frmUsers")),
      tbMain(makeChild<KeyedToolBar>(
          this, QStringLiteral("tbMain"),
          std::initializer_list<KeyedToolBar::Button>{{kFiles, QStringLiteral("Shared Files")},
                                                      {kChat, QStringLiteral("Chat")},
                                                      {{}, {}},
                                                      {kSend, QStringLiteral("Send File")}})),
      heading(this, kHeadingTop, kHeadingHeight, QStringLiteral("Label1"),
              QStringLiteral("Online Users"), QStringLiteral("Label2"),
              QStringLiteral("Choose a user from below:")),
      Label1(heading.title),
      Label2(heading.subtitle),
      lblConn(plainLabel(this, QStringLiteral("lblConn"), QStringLiteral("Connecting..."))),
      lblRefresh(plainLabel(this, QStringLiteral("lblRefresh"), QStringLiteral("Search Again"))),
      lvUsers(makeChild<FileList>(this, QStringLiteral("lvUsers"))),
      pbLoad(makeChild<TwipsControl<QProgressBar>>(this, QStringLiteral("pbLoad"))),
      timLoad(makeChild<QTimer>(this)),
      mnuPopup(makeChild<QMenu>(this)),
      mnuFiles(mnuPopup->addAction(QStringLiteral("Shared &Files"))),
      mnuChat(mnuPopup->addAction(QStringLiteral("&Chat"))),
      mnuSendFile((mnuPopup->addSeparator(), mnuPopup->addAction(QStringLiteral("&Send File")))),
      state_(state),
      core_(core) {
    setWindowTitle(QStringLiteral("Online Users"));
    // Controls are built before their signals are connected, then the window is sized and laid out
    // once for that size.
    buildControls();
    connectControls();
    setMinimumSize(twipsToPixels(kMinimumWidth), twipsToPixels(kMinimumHeight));
    resize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight));
    Form_Resize();
}

UsersWindow::~UsersWindow() = default;

void UsersWindow::buildControls() {
    const Skin& skin = Skin::instance();
    // The four list pictures; the entries in this file pick them through imgUsers.picture by the
    // imgUserNotSharing, imgNoUsers, imgSearching and imgUserSharing names.
    imgUsers.add(skin.picture(pictures::kUser));
    imgUsers.add(skin.picture(pictures::kNoUsers));
    imgUsers.add(skin.picture(pictures::kSearching));
    imgUsers.add(skin.picture(pictures::kUserSharing));

    tbMain->Move(0, 0);
    heading.Image1->setPicture(skin.picture(pictures::kClassicUsersHeading));

    lvUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    lvUsers->Move(kMargin, kListTop);

    lblConn->setLeft(kMargin);
    lblConn->setHeight(kRowHeight);
    styleLink(*lblRefresh);
    lblRefresh->setWidth(kLinkWidth);
    lblRefresh->setHeight(kRowHeight);
    lblRefresh->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The refresh link shows only once a search has ended.
    lblRefresh->hide();

    pbLoad->setTextVisible(false);
    pbLoad->setWidth(kBarWidth);
    // 30 twips shorter than a row; Form_Resize puts the bar 15 twips below the row's top, so it
    // sits centred on the row.
    pbLoad->setHeight(kRowHeight - 30);
    pbLoad->hide();

    timLoad->setObjectName(QStringLiteral("timLoad"));
    timLoad->setInterval(kLoadIntervalMs);

    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuFiles->setObjectName(QStringLiteral("mnuFiles"));
    mnuChat->setObjectName(QStringLiteral("mnuChat"));
    mnuSendFile->setObjectName(QStringLiteral("mnuSendFile"));
    mnuPopup->setDefaultAction(mnuFiles);

    // Nothing to act on before the first search.
    lvUsers->hide();
    tbMain->hide();
    setUserButtons(false);
}

void UsersWindow::Form_Resize() {
    skipFailure([this] {
        // Every position is in twips of the client area; the list and the bottom row stretch with
        // it.
        const Twips width = ScaleWidth();
        const Twips bottomRow = ScaleHeight() - kBottomRowFromBottom;
        tbMain->setWidth(width);
        // Without its tool bar (while connecting) the window leaves no empty
        // band above the heading.
        const Twips headingTop = tbMain->isHidden() ? 0 : kHeadingTop;
        heading.setTop(headingTop);
        heading.fit(width);
        const Twips listTop = headingTop + kHeadingHeight + kListGap;
        lvUsers->setTop(listTop);
        // Widths and heights are held at zero or more for windows smaller than the margins.
        lvUsers->setWidth(std::max<Twips>(0, width - 2 * kMargin));
        lvUsers->setHeight(std::max<Twips>(0, bottomRow - kListGap - listTop));
        lblRefresh->Move(width - kMargin - kLinkWidth, bottomRow);
        // The bar is at most kBarWidth and at most half the width less a margin, set against the
        // right margin. For example, at width 6000 it is 1800 wide with its left at 4035, leaving
        // lblConn 4035 - 165 - 60 = 3810.
        const Twips barWidth = std::min(kBarWidth, width / 2 - kMargin);
        pbLoad->setWidth(barWidth);
        pbLoad->Move(width - kMargin - barWidth, bottomRow + 15);
        lblConn->setTop(bottomRow);
        lblConn->setWidth(std::max<Twips>(0, pbLoad->Left() - kMargin - 60));
    });
}

void UsersWindow::connectControls() {
    connect(lblRefresh, &Label::click, this, &UsersWindow::lblRefresh_Click);
    connect(lvUsers, &FileList::mouseUp, this, &UsersWindow::lvUsers_MouseUp);
    connect(lvUsers, &QListWidget::itemDoubleClicked, this, &UsersWindow::lvUsers_DblClick);
    connect(mnuFiles, &QAction::triggered, this, &UsersWindow::mnuFiles_Click);
    connect(mnuChat, &QAction::triggered, this, &UsersWindow::mnuChat_Click);
    connect(mnuSendFile, &QAction::triggered, this, &UsersWindow::mnuSendFile_Click);
    connect(tbMain, &KeyedToolBar::buttonClick, this, &UsersWindow::tbMain_ButtonClick);
    connect(timLoad, &QTimer::timeout, this, &UsersWindow::timLoad_Timer);
}

// Switches the three user buttons together; listUsers turns them on only once it has an answer
// with a node in it.
void UsersWindow::setUserButtons(bool enabled) {
    for (const QString& key : {kFiles, kChat, kSend}) {
        tbMain->setButtonEnabled(key, enabled);
    }
}

void UsersWindow::showUsers() {
    guarded(state_.log, "showUsers", [&] {
        // While the session is connecting or not started, the search is put off.
        // usersRefreshPending marks it for a later call, and the list and tool bar are hidden so
        // only the Connecting notice shows.
        if (state_.connecting || !state_.started) {
            lblConn->setText(QStringLiteral("Connecting..."));
            state_.usersRefreshPending = true;
            lvUsers->hide();
            tbMain->hide();
            Form_Resize();
            return;
        }
        tbMain->show();
        // Laid out again because showing the tool bar moves the heading and list down.
        Form_Resize();
        // The buttons stay off until listUsers has an answer.
        setUserButtons(false);
        lblConn->setText(QStringLiteral("Connected"));
        state_.usersRefreshPending = false;
        lvUsers->show();
        lblRefresh->hide();

        lvUsers->clear();
        lvUsers->addEntry("Searching...", imgUsers.picture(imgSearching));
        // Disabled, so the placeholder gives no popup menu, since lvUsers_MouseUp requires an
        // enabled list.
        lvUsers->setEnabled(false);

        // The bar counts elapsed milliseconds. For example, a Timeout of 5000 gives the range 0 to
        // 4800, starting at 100 with one interval already counted.
        pbLoad->setRange(0, static_cast<int>(state_.Timeout - 2 * kLoadIntervalMs));
        pbLoad->setValue(kLoadIntervalMs);
        pbLoad->show();
        timLoad->start();

        // Generation numbers tell this search from any other started while the call below waits.
        const uint64_t generation = ++searchGeneration_;
        const std::vector<qel::typNodeInfo> nodes = session(state_).getNodeInfo("BROADCAST", false);
        if (generation != searchGeneration_) {
            return;  // a newer search began during the wait and lists its own answer
        }
        listUsers(nodes);
        lblRefresh->show();
        pbLoad->hide();
    });
}

void UsersWindow::listUsers(const std::vector<qel::typNodeInfo>& nodes) {
    lvUsers->clear();
    // An empty answer, or one whose first entry has no ID, lists a single placeholder; the list
    // stays disabled and the buttons off, as showUsers left them.
    if (nodes.empty() || nodes.front().ID.empty()) {
        lvUsers->addEntry("No users online", imgUsers.picture(imgNoUsers));
        return;
    }
    lvUsers->setEnabled(true);
    for (const qel::typNodeInfo& node : nodes) {
        // Only nodes whose descriptor is TORNEL_NODE in any letter case are listed, unless
        // ShowOther is set. Each row's tag holds the node ID for selectedUser.
        if (platform::asciiEqualsIgnoreCase(node.Descriptor, "TORNEL_NODE") || state_.ShowOther) {
            lvUsers->addEntry(
                node.Name, imgUsers.picture(node.sharingFiles ? imgUserSharing : imgUserNotSharing),
                QString::fromStdString(node.ID));
        }
    }
    // The buttons come on even when the filter left no rows.
    setUserButtons(true);
}

void UsersWindow::timLoad_Timer() {
    const int64_t now = platform::tickCount();
    // A loadStart_ of 0 means no run is being timed. The first tick backdates the start by one
    // interval, matching the bar's starting value of kLoadIntervalMs.
    if (loadStart_ == 0) {
        loadStart_ = now - kLoadIntervalMs;
    }
    // After Timeout milliseconds the timer stops itself and resets loadStart_ for the next run.
    if (now - loadStart_ > state_.Timeout) {
        timLoad->stop();
        loadStart_ = 0;
        return;
    }
    // A value beyond the bar's maximum is not taken: the bar stays full.
    pbLoad->setValue(pbLoad->value() + kLoadIntervalMs);
}

void UsersWindow::lvUsers_MouseUp(int button, double x, double y) {
    // The last mouse-up point is kept, because openFiles checks that it lies over the selected row
    // even when called from the tool bar.
    mouseX_ = x;
    mouseY_ = y;
    // The menu appears only for a right click over the selected row of an enabled, non-empty list,
    // so not on the Searching or No users entries.
    if (lvUsers->count() > 0 && button == PictureBox::RightButton && lvUsers->isEnabled() &&
        lvUsers->isOverSelected(x, y)) {
        // x and y are twips in the list's visible area, turned into screen pixels.
        mnuPopup->popup(
            lvUsers->viewport()->mapToGlobal(QPoint(twipsToPixels(x), twipsToPixels(y))));
    }
}

void UsersWindow::tbMain_ButtonClick(const QString& key) {
    // Any other key, such as an empty one, does nothing.
    if (key == kChat) {
        chat();
    } else if (key == kFiles) {
        openFiles();
    } else if (key == kSend) {
        sendFile();
    }
}

std::optional<qel::typNodeInfo> UsersWindow::selectedUser() {
    // With no current row there is no user.
    const QListWidgetItem* selected = lvUsers->currentItem();
    if (!selected) {
        return std::nullopt;
    }
    // The row's tag holds the node ID, and the node is looked up again through knownNode rather
    // than kept from the search.
    return knownNode(state_, FileList::tag(selected).toStdString());
}

void UsersWindow::openFiles() {
    guarded(state_.log, "mnuFiles_Click", [&] {
        // Unlike chat and sendFile, this requires the last mouse-up in the list to have been over
        // the selected row.
        if (lvUsers->count() == 0 || !lvUsers->isOverSelected(mouseX_, mouseY_)) {
            return;
        }
        if (const std::optional<qel::typNodeInfo> node = selectedUser()) {
            state_.ui.shell->showSharedFiles(*node);
        }
    });
}

void UsersWindow::chat() {
    guarded(state_.log, "mnuChat_Click", [&] {
        if (const std::optional<qel::typNodeInfo> node = selectedUser()) {
            state_.ui.shell->newConv(*node);
        }
    });
}

void UsersWindow::sendFile() {
    guarded(state_.log, "mnuSendFile_Click", [&] {
        if (const std::optional<qel::typNodeInfo> node = selectedUser()) {
            core_.pushFile(*node);
        }
    });
}

}  // namespace tornel::ui
