// Creates or changes the installation settings of Zelvo Oskro: the accepted login (the
// password is kept only as a salted digest), the firmware server's host and the update host.
//
//   zelvo-oskro-setup                 asks for every value (current ones are offered)
//   zelvo-oskro-setup --if-missing    does nothing when valid settings exist already
//   zelvo-oskro-setup --username NAME --password-stdin [--firmware-server-host H] [--update-host URL]
//   zelvo-oskro-setup --show-path     prints where the settings file lives

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "features/login/data/installation_settings.h"

namespace {

using oskro::InstallationSettings;
using oskro::PasswordHash;

// True when a line was read; false on end of input or a read error, which callers treat as "no
// answer".
bool readLine(std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); }

// Shows the current value in brackets; an empty answer or end of input keeps it, e.g. current
// "alice" and a bare Enter give "alice". Answers are trimmed.
QString ask(const QString& prompt, const QString& current) {
  std::cout << prompt.toStdString();
  if (!current.isEmpty()) std::cout << " [" << current.toStdString() << "]";
  std::cout << ": " << std::flush;
  std::string line;
  if (!readLine(line)) return current;
  const QString answer = QString::fromStdString(line).trimmed();
  return answer.isEmpty() ? current : answer;
}

// Echo is turned off only when stdin is a terminal whose attributes can be read, so piped input
// (--password-stdin) is read unchanged. The old mode is restored before returning, and a newline
// is printed because the user's Enter was not echoed. End of input gives nullopt.
std::optional<QString> askHidden(const QString& prompt) {
  std::cout << prompt.toStdString() << ": " << std::flush;
  termios old{};
  const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
  if (tty) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  const bool ok = readLine(line);
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cout << "\n";
  }
  if (!ok) return std::nullopt;
  return QString::fromStdString(line);  // exactly as typed: blanks belong to the password
}

// Exit code 2 marks wrong usage, apart from 1 for failures.
int usage() {
  std::cerr << "usage: zelvo-oskro-setup [--if-missing] [--show-path] [--username NAME --password-stdin]\n"
               "                         [--firmware-server-host HOST] [--update-host URL]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  bool ifMissing = false;
  bool passwordFromStdin = false;
  std::optional<QString> username, firmwareHost, updateHost;
  // value() takes the following argument by advancing i; an option that needs a value but comes
  // last, e.g. a lone "--username", ends in usage(). A repeated option keeps its last value.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    auto value = [&]() -> std::optional<QString> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--if-missing") {
      ifMissing = true;
    } else if (a == "--show-path") {
      // Exits at once; arguments after --show-path are never examined.
      std::cout << InstallationSettings::filePath().toStdString() << "\n";
      return 0;
    } else if (a == "--password-stdin") {
      passwordFromStdin = true;
    } else if (a == "--username") {
      if (!(username = value())) return usage();
    } else if (a == "--firmware-server-host") {
      if (!(firmwareHost = value())) return usage();
    } else if (a == "--update-host") {
      if (!(updateHost = value())) return usage();
    } else {
      return usage();
    }
  }
  const QString path = InstallationSettings::filePath();
  const bool exists = QFile::exists(path);
  QString error;
  // The error text is printed only when a file exists but gives no user name.
  const std::optional<InstallationSettings> current = InstallationSettings::load(&error);
  // A file that cannot be read accepts no login: it is asked for again, not kept.
  if (ifMissing && current) return 0;

  // A missing or unreadable file starts from default settings, so nothing of it is kept.
  InstallationSettings settings = current.value_or(InstallationSettings{});
  if (exists && settings.username.isEmpty())
    std::cerr << "The settings in " << path.toStdString() << " are not valid (" << error.toStdString()
              << "); they will be replaced.\n";
  if (!passwordFromStdin) std::cout << "Installation settings of Zelvo Oskro (" << path.toStdString() << ")\n";

  // Trimmed even when it comes from the command line. With --password-stdin but no --username, the
  // user name is still read from stdin, before the password.
  settings.username = (username ? *username : ask("User name", settings.username)).trimmed();
  if (settings.username.isEmpty()) {
    std::cerr << "A user name is required.\n";
    return 1;
  }
  std::optional<QString> password;
  // From stdin one line is read with no repetition; interactively the password is asked twice.
  if (passwordFromStdin) {
    password = askHidden("Password");
  } else {
    password = askHidden("Password");
    const std::optional<QString> repeated = askHidden("Repeat password");
    // If the first answer hit end of input there is no comparison; the check below then rejects
    // the missing password.
    if (password && repeated != password) {
      std::cerr << "The passwords differ.\n";
      return 1;
    }
  }
  if (!password || password->isEmpty()) {
    std::cerr << "A password is required.\n";
    return 1;
  }
  // In stdin mode a host that is not given keeps its current value instead of being asked for.
  settings.firmwareServerHost =
      firmwareHost ? *firmwareHost : (passwordFromStdin ? settings.firmwareServerHost
                                                        : ask("Firmware server host", settings.firmwareServerHost));
  settings.updateHost =
      updateHost ? *updateHost
                 : (passwordFromStdin ? settings.updateHost : ask("Update host (with scheme)", settings.updateHost));
  // Only the digest is stored; it is made after every answer is in, so any earlier failure leaves
  // the file untouched.
  settings.password = PasswordHash::create(*password);
  try {
    settings.save(path);
  } catch (const std::exception& e) {
    std::cerr << "Cannot write " << path.toStdString() << ": " << e.what() << "\n";
    return 1;
  }
  std::cout << "Saved " << path.toStdString() << "\n";
  return 0;
}
