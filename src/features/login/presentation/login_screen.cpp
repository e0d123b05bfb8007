/*
 * Builds the login page: a title bar over a centred card with an avatar, titles, user name and
 * password fields, two mode links, an error bar and the login button. refresh is the single place
 * that maps AuthController's state and the other-user flag onto what the card shows. It runs after
 * every controller change and link click. submit passes the fields to the controller and, once the
 * login is accepted, navigates to the page named by the "from" query parameter or to home.
 * onCloseRequested asks before the window closes while closing is intercepted.
 */
#include "features/login/presentation/login_screen.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/controls/progress_ring.h"
#include "components/icons/icons.h"
#include "components/theme/app_style.h"
#include "components/window/app_window.h"
#include "components/window/close_confirmation.h"
#include "components/window/title_bar.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "features/login/domain/auth_controller.h"

namespace oskro {

namespace {

// The round avatar with a person in it.
class Avatar : public QWidget {
 public:
  explicit Avatar(QWidget* parent) : QWidget(parent) {
    setObjectName("loginAvatar");
    setFixedSize(92, 92);
  }

 protected:
  // Fills a circle inset one pixel, then draws the person icon at 86 percent of the width,
  // centred. At 92 pixels that is a square about 79 pixels wide.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = palette().color(QPalette::Highlight);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
    const QRectF r = rect();
    const qreal side = r.width() * 0.86;
    paintIcon(p, Icon::person, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
              palette().color(QPalette::HighlightedText));
  }
};

QPushButton* makeLink(QWidget* parent, const char* name) {
  auto* link = new QPushButton(parent);
  link->setObjectName(name);
  link->setFlat(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setProperty("link", true);
  link->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: palette(link);"
                                     " text-align: left; padding: 2px 0; }"
                                     "QPushButton:hover { text-decoration: underline; }"));
  return link;
}

}  // namespace

LoginScreen::LoginScreen(AuthController& auth, Router& router, AppWindow* window, QWidget* parent)
    : QWidget(parent), auth_(auth), router_(router), window_(window) {
  setObjectName("loginScreen");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // The title bar is given the window when there is one, otherwise this screen.
  topRow_ = new TitleBar(window ? static_cast<QWidget*>(window) : this, this);
  topRow_->setBarHeight(50);
  topRow_->setTitle(QStringLiteral("Zelvo Oskro"));
  outer->addWidget(topRow_);

  auto* centre = new QHBoxLayout;
  centre->addStretch(1);
  auto* card = new QFrame(this);
  card->setObjectName("loginCard");
  card->setAttribute(Qt::WA_StyledBackground, true);
  card->setMaximumWidth(420);
  card->setMinimumWidth(320);
  card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  card->setStyleSheet(QStringLiteral("#loginCard { border-radius: 8px; border: 1px solid palette(mid);"
                                     " background: palette(base); }"));
  // Stretches of 1, 4 and 1 aim the card at two thirds of the row, held between 320 and 420 pixels
  // wide.
  centre->addWidget(card, 4);
  centre->addStretch(1);
  outer->addStretch(1);
  outer->addLayout(centre);
  outer->addStretch(1);

  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(10);
  auto* avatar = new Avatar(card);
  column->addWidget(avatar, 0, Qt::AlignHCenter);
  title_ = new QLabel(card);
  title_->setObjectName("loginTitle");
  title_->setAlignment(Qt::AlignCenter);
  QFont titleFont = title_->font();
  titleFont = AppStyle::scaled(titleFont, 1.6);
  titleFont.setBold(true);
  title_->setFont(titleFont);
  title_->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600;"));
  column->addWidget(title_);
  subtitle_ = new QLabel(card);
  subtitle_->setObjectName("loginSubtitle");
  subtitle_->setAlignment(Qt::AlignCenter);
  column->addWidget(subtitle_);
  column->addSpacing(6);

  usernameLabel_ = new QLabel(QStringLiteral("Username"), card);
  username_ = new QLineEdit(card);
  username_->setObjectName("usernameField");
  username_->setPlaceholderText(QStringLiteral("Enter username"));
  usernameLabel_->setBuddy(username_);
  column->addWidget(usernameLabel_);
  column->addWidget(username_);

  passwordLabel_ = new QLabel(QStringLiteral("Password"), card);
  password_ = new QLineEdit(card);
  password_->setObjectName("passwordField");
  password_->setEchoMode(QLineEdit::Password);
  // Bullets whatever the platform's default mask character.
  password_->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
  passwordLabel_->setBuddy(password_);
  column->addWidget(passwordLabel_);
  column->addWidget(password_);

  otherUser_ = makeLink(card, "otherUserLink");
  otherUser_->setText(QStringLiteral("Other user"));
  column->addWidget(otherUser_, 0, Qt::AlignLeft);
  backTo_ = makeLink(card, "backToLink");
  column->addWidget(backTo_, 0, Qt::AlignLeft);

  errorBar_ = new QFrame(card);
  errorBar_->setObjectName("loginErrorBar");
  errorBar_->setAttribute(Qt::WA_StyledBackground, true);
  errorBar_->setStyleSheet(QStringLiteral("#loginErrorBar { background: #442726; border: 1px solid #6b2f2c;"
                                          " border-radius: 4px; } #loginErrorBar QLabel { color: #ffd9d6; }"));
  auto* errorLayout = new QVBoxLayout(errorBar_);
  errorLayout->setContentsMargins(12, 8, 12, 8);
  errorLayout->setSpacing(2);
  auto* errorTitle = new QLabel(QStringLiteral("Authentication failed"), errorBar_);
  QFont bold = errorTitle->font();
  bold.setBold(true);
  errorTitle->setFont(bold);
  errorText_ = new QLabel(errorBar_);
  errorText_->setObjectName("loginErrorText");
  errorText_->setWordWrap(true);
  errorLayout->addWidget(errorTitle);
  errorLayout->addWidget(errorText_);
  column->addWidget(errorBar_);

  loginButton_ = new QPushButton(card);
  loginButton_->setObjectName("loginButton");
  loginButton_->setProperty("accent", true);
  loginButton_->setMinimumHeight(32);
  column->addWidget(loginButton_);
  // While signing in, a small ring turns inside the button beside its text.
  busyRing_ = new ProgressRing(16, loginButton_);
  busyRing_->hide();

  // Switches to typing any user name. Both fields are emptied and any leftover error is cleared
  // before refresh hides the remembered-user title.
  connect(otherUser_, &QPushButton::clicked, this, [this] {
    otherUser_flag_ = true;
    username_->clear();
    password_->clear();
    auth_.clearError();
    refresh();
  });
  // Goes back to the remembered user. The name field gets that name again, so a login sends it
  // even while the field is hidden.
  connect(backTo_, &QPushButton::clicked, this, [this] {
    otherUser_flag_ = false;
    username_->setText(rememberedUsername());
    password_->clear();
    auth_.clearError();
    refresh();
  });
  for (QLineEdit* field : {username_, password_}) {
    // Any typing removes a shown error; clearError emits nothing when there is none.
    connect(field, &QLineEdit::textChanged, this, [this] { auth_.clearError(); });
    connect(field, &QLineEdit::returnPressed, this, [this] {
      // Enter is ignored during a login. The button needs no such check because refresh disables
      // it while busy.
      if (!auth_.busy()) submit();
    });
  }
  connect(loginButton_, &QPushButton::clicked, this, [this] { submit(); });
  connect(&auth_, &AuthController::changed, this, &LoginScreen::refresh);
  if (window_) connect(window_, &AppWindow::closeRequested, this, &LoginScreen::onCloseRequested);

  // Fills the name field with a stored non-empty name, so remembered mode submits it.
  if (auth_.username() && !auth_.username()->isEmpty()) username_->setText(*auth_.username());
  refresh();
}

LoginScreen::~LoginScreen() = default;

QString LoginScreen::rememberedUsername() const { return auth_.username().value_or(QString()).trimmed(); }

// Remembered mode needs a stored name that is not blank after trimming, and the other-user link
// not chosen.
bool LoginScreen::isRememberedUserMode() const { return !rememberedUsername().isEmpty() && !otherUser_flag_; }

void LoginScreen::refresh() {
  const bool remembered = isRememberedUserMode();
  const QString name = rememberedUsername();
  title_->setText(remembered ? name : QStringLiteral("Zelvo Oskro Login"));
  subtitle_->setText(remembered ? QStringLiteral("Enter your password to continue.")
                                : QStringLiteral("Sign in to access the application."));
  usernameLabel_->setVisible(!remembered);
  username_->setVisible(!remembered);
  password_->setPlaceholderText(remembered ? QStringLiteral("Password") : QStringLiteral("Enter password"));
  otherUser_->setVisible(remembered);
  // The way back shows only in other-user mode, and only when there is a remembered name to return
  // to.
  backTo_->setVisible(!remembered && !name.isEmpty());
  backTo_->setText(QStringLiteral("Back to ") + name);
  errorBar_->setVisible(auth_.errorMessage().has_value());
  errorText_->setText(auth_.errorMessage().value_or(QString()));
  const bool busy = auth_.busy();
  loginButton_->setEnabled(!busy);
  loginButton_->setText(busy ? QStringLiteral("Signing in...") : QStringLiteral("Login"));
  if (busy) {
    const int textWidth = loginButton_->fontMetrics().horizontalAdvance(loginButton_->text());
    // Places the 16-pixel ring 24 pixels left of the centred text and centres it vertically. For
    // example, a 200-pixel button with 90-pixel text and height 32 puts the ring at x 31, y 8.
    busyRing_->move((loginButton_->width() - textWidth) / 2 - 24, (loginButton_->height() - 16) / 2);
  }
  busyRing_->setVisible(busy);
}

QCoro::Task<> LoginScreen::submit() {
  QPointer<LoginScreen> self(this);
  QPointer<AuthController> auth(&auth_);
  // Where the user was going, read before the login changes the location.
  const std::optional<QString> from = router_.location().queryParameter(QStringLiteral("from"));
  const bool ok = co_await auth_.login(username_->text(), password_->text());
  // Nothing more happens when the screen or controller is gone, the login failed, or the page is
  // no longer shown. A failure's message is already in the controller for the error bar.
  if (!self || !auth || !ok || !isVisible()) co_return;
  // The password is cleared only after success; a failed attempt leaves it in the field.
  password_->clear();
  router_.go(from.value_or(routes::home));
}

void LoginScreen::onCloseRequested() {
  // Ignores the request when closing is already under way, there is no window, closes are not
  // intercepted, this page is hidden, or a confirmation is already open.
  if (closing_ || !window_ || !window_->isCloseIntercepted() || !isVisible() || confirmation_) return;
  QPointer<LoginScreen> self(this);
  confirmation_ = CloseConfirmationDialog::ask(window_, [self](bool yes) {
    if (!self || !yes || self->closing_) return;
    // Set first, so a second answer or request cannot start another close.
    self->closing_ = true;
    QPointer<AppWindow> window = self->window_;
    if (!window) return;
    // Interception is lifted so the close below is not intercepted.
    window->setCloseIntercepted(false);
    // When the window refuses to close, it is scheduled for deletion instead.
    if (!window->close()) window->deleteLater();
  });
}

}  // namespace oskro
