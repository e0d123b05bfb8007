/*
 * Drives LoginScreen inside a real AppWindow to check its texts, both looks, the error bar, the
 * remembered-user form, the redirect after login, and the close confirmation. SetUp roots the
 * standard folders and the key-value store in a temporary directory and calls
 * test::acceptTestLogin. From then on, "engineer" signs in with "s3cret". open() builds an
 * AuthController with a chosen remembered user, a router over it at a starting location, and a
 * shown window whose content is the screen. Screenshots are saved at key states, and each save
 * must return a path.
 */
#include "features/login/presentation/login_screen.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "components/theme/app_style.h"
#include "components/theme/theme_colors.h"
#include "components/window/app_window.h"
#include "components/window/close_confirmation.h"
#include "components/window/title_bar.h"
#include "core/platform/standard_folders.h"
#include "core/routing/app_routes.h"
#include "shell/domain/app_router.h"
#include "core/storage/kv_store.h"
#include "core/storage/storage_paths.h"
#include "features/login/data/auth_store.h"
#include "core/preferences/app_theme.h"
#include "features/login/domain/auth_controller.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

class LoginScreenTest : public ::testing::Test {
 protected:
  // The app look is installed once for the whole suite, before any widget exists.
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    KvStore::reset();
    AuthStore::resetForTests();
    KvStore::setRoot(getPersistentStoragePath("hive_boot"));
    test::acceptTestLogin();
  }
  // The screen is a child of the window and refers to the controller and the router. So the window
  // goes first, and only then the router and the controller, followed by the stores and the
  // folders.
  void TearDown() override {
    screen = nullptr;
    window.reset();
    router.reset();
    auth.reset();
    AuthStore::resetForTests();
    KvStore::reset();
    platform::setStandardFolders(nullptr);
  }
  void open(std::optional<QString> remembered, const QString& location = "/") {
    // The controller is built directly with a remembered user instead of being read from storage,
    // so each test picks its starting form.
    auth = std::make_unique<AuthController>(false, remembered);
    router.reset(buildAppRouter(*auth));
    // Starting at a protected location shows where the router sends the user. For example,
    // "/device/io" becomes "/login?from=%2Fdevice%2Fio".
    router->go(location);
    window = std::make_unique<AppWindow>();
    // The window has no confirmation of its own and its close is intercepted, so a close request
    // is left to the screen's dialog.
    window->setCloseConfirmation(nullptr);
    window->setCloseIntercepted(true);
    // The screen's top row supplies the window buttons, so the window's own title bar is hidden.
    window->titleBar()->hide();
    screen = new LoginScreen(*auth, *router, window.get());
    window->setContent(screen);
    window->resize(960, 720);
    window->show();
    // Waits until the window is exposed, so sizes, visibility and screenshots reflect a real
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // Serves as a wait condition: login runs asynchronously, and busy returns to false when it ends.
  bool loginFinished() { return !auth->busy(); }

  QTemporaryDir dir;
  std::unique_ptr<AuthController> auth;
  std::unique_ptr<Router> router;
  std::unique_ptr<AppWindow> window;
  // A QPointer because the window owns the screen; it reads null once the window is destroyed.
  QPointer<LoginScreen> screen;
};

TEST_F(LoginScreenTest, FullFormTextsAndScreenshot) {
  open(std::nullopt);
  EXPECT_FALSE(screen->isRememberedUserMode());
  EXPECT_EQ(screen->topRow()->title(), "Zelvo Oskro");
  EXPECT_EQ(screen->topRow()->height(), 50);
  EXPECT_EQ(screen->titleLabel()->text(), "Zelvo Oskro Login");
  EXPECT_EQ(screen->subtitleLabel()->text(), "Sign in to access the application.");
  EXPECT_TRUE(screen->usernameField()->isVisible());
  EXPECT_EQ(screen->usernameLabel()->text(), "Username");
  EXPECT_EQ(screen->usernameField()->placeholderText(), "Enter username");
  EXPECT_EQ(screen->passwordField()->placeholderText(), "Enter password");
  EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(screen->otherUserLink()->isVisible());
  EXPECT_FALSE(screen->backToLink()->isVisible());
  EXPECT_FALSE(screen->errorBar()->isVisible());
  EXPECT_EQ(screen->loginButton()->text(), "Login");
  // The card stays at most 420 wide even in the 960 × 720 window.
  EXPECT_LE(screen->findChild<QFrame*>("loginCard")->width(), 420);
  EXPECT_FALSE(test::saveScreenshot(window.get(), "login_full_form").isEmpty());
}

// The form in both looks; the window buttons of its top row are drawn in the look's text colour.
TEST_F(LoginScreenTest, BothLooks) {
  open(std::nullopt);
  // Returns the most opaque pixel of the icon drawn at 16 × 16 with pixel ratio 2, which is the
  // glyph's paint colour. Antialiased edges are less opaque and lose.
  auto ink = [](const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(16, 16), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
    return best;
  };
  for (auto [mode, look] : {std::pair{ThemeMode::dark, "dark"}, std::pair{ThemeMode::light, "light"}}) {
    SCOPED_TRACE(look);
    appTheme().setMode(mode);
    const QColor text = ThemeColors::current().text;
    TitleBar* row = screen->topRow();
    // Icons are redrawn after the theme change, so the test waits until the close button shows the
    // new colour before it checks all three buttons.
    ASSERT_TRUE(test::waitUntil([&] { return ink(row->closeButton()->icon()).rgb() == text.rgb(); }));
    for (QToolButton* button : {row->minimizeButton(), row->maximizeButton(), row->closeButton()})
      EXPECT_EQ(ink(button->icon()).rgb(), text.rgb()) << button->objectName().toStdString();
    // A short pause lets pending repaints finish before the screenshot.
    QTest::qWait(20);
    EXPECT_FALSE(test::saveScreenshot(window.get(), QStringLiteral("login_%1").arg(look)).isEmpty());
  }
  // Restores the default theme so later tests start from it.
  appTheme().applyDefaults();
}

TEST_F(LoginScreenTest, WrongLoginShowsTheErrorBarUntilTheNextKeystroke) {
  // Starts logged out at "/device/io", so the router lands on the login page and keeps that
  // location in from.
  open(std::nullopt, "/device/io");
  QTest::keyClicks(screen->usernameField(), "engineer");
  QTest::keyClicks(screen->passwordField(), "wrong");
  QTest::keyClick(screen->passwordField(), Qt::Key_Return);
  // The login may already be over when this line runs, so either the busy label shows or the
  // attempt has ended.
  EXPECT_TRUE(screen->loginButton()->text() == "Signing in..." || !auth->busy());
  ASSERT_TRUE(test::waitUntil([&] { return loginFinished(); }));
  EXPECT_TRUE(screen->errorBar()->isVisible());
  EXPECT_EQ(screen->errorText()->text(), "Invalid username or password.");
  // After a failure, both fields keep their text and the button returns to its idle label.
  EXPECT_EQ(screen->usernameField()->text(), "engineer");
  EXPECT_EQ(screen->passwordField()->text(), "wrong");
  EXPECT_TRUE(screen->loginButton()->isEnabled());
  EXPECT_EQ(screen->loginButton()->text(), "Login");
  EXPECT_FALSE(test::saveScreenshot(window.get(), "login_error").isEmpty());
  // Any edit hides the error bar, and the router stays on the login page.
  QTest::keyClick(screen->passwordField(), Qt::Key_Backspace);
  EXPECT_FALSE(screen->errorBar()->isVisible());
  EXPECT_EQ(router->location().full(), "/login?from=%2Fdevice%2Fio");
}

TEST_F(LoginScreenTest, RememberedUserLogsInWithThePasswordAloneAndGoesToFrom) {
  // The blanks around the remembered name are dropped, both for the title and for the login.
  open(QString(" engineer "), "/device/io");
  EXPECT_TRUE(screen->isRememberedUserMode());
  EXPECT_EQ(screen->titleLabel()->text(), "engineer");
  EXPECT_EQ(screen->subtitleLabel()->text(), "Enter your password to continue.");
  EXPECT_FALSE(screen->usernameField()->isVisible());
  EXPECT_EQ(screen->passwordField()->placeholderText(), "Password");
  EXPECT_TRUE(screen->otherUserLink()->isVisible());
  EXPECT_EQ(screen->otherUserLink()->text(), "Other user");
  EXPECT_FALSE(test::saveScreenshot(window.get(), "login_remembered_user").isEmpty());

  QTest::keyClicks(screen->passwordField(), "s3cret");
  QTest::keyClick(screen->passwordField(), Qt::Key_Return);
  // Only the password is typed because the remembered name supplies the user. Success sends the
  // router to the from location and clears the password field.
  ASSERT_TRUE(test::waitUntil([&] { return auth->isLoggedIn(); }));
  EXPECT_EQ(auth->username(), QString("engineer"));
  EXPECT_EQ(router->location().full(), "/device/io");
  EXPECT_TRUE(screen->passwordField()->text().isEmpty());
}

TEST_F(LoginScreenTest, OtherUserAndBackSwitchTheForm) {
  open(QString("ana"));
  QTest::keyClicks(screen->passwordField(), "x");
  // Switching to another user clears both fields, including the password typed just before.
  QTest::mouseClick(screen->otherUserLink(), Qt::LeftButton);
  EXPECT_FALSE(screen->isRememberedUserMode());
  EXPECT_TRUE(screen->usernameField()->isVisible());
  EXPECT_TRUE(screen->usernameField()->text().isEmpty());
  EXPECT_TRUE(screen->passwordField()->text().isEmpty());
  EXPECT_EQ(screen->titleLabel()->text(), "Zelvo Oskro Login");
  ASSERT_TRUE(screen->backToLink()->isVisible());
  EXPECT_EQ(screen->backToLink()->text(), "Back to ana");
  QTest::keyClicks(screen->usernameField(), "bob");
  // Going back refills the user name with the remembered one and discards "bob".
  QTest::mouseClick(screen->backToLink(), Qt::LeftButton);
  EXPECT_TRUE(screen->isRememberedUserMode());
  EXPECT_EQ(screen->usernameField()->text(), "ana");
  EXPECT_EQ(screen->titleLabel()->text(), "ana");
}

TEST_F(LoginScreenTest, CloseIsConfirmedThroughTheDialog) {
  open(std::nullopt);
  // "No" keeps the window.
  window->close();
  ASSERT_TRUE(screen->closeConfirmation());
  auto* dialog = screen->closeConfirmation();
  EXPECT_EQ(dialog->windowTitle(), "Confirm close");
  EXPECT_EQ(dialog->yesButton()->text(), "Yes");
  QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
  EXPECT_TRUE(window->isVisible());
  // The dialog disappears only after later event processing, so the test waits for it before the
  // second close.
  ASSERT_TRUE(test::waitUntil([&] { return !screen->closeConfirmation(); }));
  // "Yes" closes without a second question.
  window->close();
  ASSERT_TRUE(screen->closeConfirmation());
  // Yes closes the window and turns off interception, so the close is not asked again.
  QTest::mouseClick(screen->closeConfirmation()->yesButton(), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->isCloseIntercepted());
}

}  // namespace
}  // namespace oskro
