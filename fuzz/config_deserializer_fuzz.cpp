// Reads arbitrary bytes as a configuration image with the reference database built
// from the repository's schema and seed. The read either gives a configuration or
// fails with a ConfigDeserializationException whose text says why; every element it
// leaves out is recorded with its reason. A configuration that was read is written,
// and that image reads and writes back to the same payload.
//
// The reference database is built once per process, and the reader parses each shipped
// controller and preset description once per process. Every input still gets a reader
// of its own, whose models and factories are new, so nothing one input reads reaches
// the next.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "core/storage/sql_database_builder.h"
#include "model/config/config_deserializer.h"
#include "model/config/config_serializer.h"
#include "oskro_build_paths.h"

namespace {

[[noreturn]] void fail(const char* what, const QString& detail = {}) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.toLocal8Bit().constData());
  std::abort();
}

struct Outcome {
  std::shared_ptr<oskro::ConfigDeserialize> config;
  std::exception_ptr error;
  bool finished = false;
};

QCoro::Task<> capture(QCoro::Task<std::shared_ptr<oskro::ConfigDeserialize>> task, Outcome& outcome,
                      QEventLoop& loop) {
  try {
    outcome.config = co_await std::move(task);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  outcome.finished = true;
  loop.quit();
}

Outcome read(const QByteArray& image) {
  Outcome outcome;
  QEventLoop loop;
  capture(oskro::ConfigDeserializer().deserialize(image, false, oskro::ConfigDeviceType{}), outcome, loop);
  if (!outcome.finished) loop.exec();
  return outcome;
}

void checkSkipped(const oskro::ConfigDeserialize& config) {
  for (const QString& text : config.skippedElements) {
    const qsizetype cause = text.indexOf(QStringLiteral("\nCause: "));
    if (!text.startsWith(QStringLiteral("Cannot deserialize ")) || cause < 0 || cause + 8 >= text.size())
      fail("skipped element without a clear text", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static int appArgc = 1;
  static char* appArgv[] = {(*argv)[0], nullptr};
  (void)argc;
  new QCoreApplication(appArgc, appArgv);
  static QTemporaryDir root;
  if (!root.isValid()) fail("no temporary folder");
  oskro::platform::setStandardFolders(std::make_shared<oskro::platform::RootedStandardFolders>(root.path()));
  const QString db = root.filePath(QStringLiteral("data.db"));
  const std::string error = oskro::buildSqlDatabase(
      {OSKRO_SOURCE_ASSETS_DIR "/db/schema.sql", OSKRO_SOURCE_ASSETS_DIR "/db/seed.sql"}, db.toStdString());
  if (!error.empty()) fail("reference database", QString::fromStdString(error));
  oskro::DatabaseHelper::setShippedDatabasePath(db);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray image(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Outcome first = read(image);
  if (first.error) {
    try {
      std::rethrow_exception(first.error);
    } catch (const oskro::ConfigDeserializationException& e) {
      if (e.message.isEmpty() || e.cause.isEmpty()) fail("rejection without a text");
      return 0;
    } catch (const std::exception& e) {
      fail("rejected with another error", QString::fromUtf8(e.what()));
    }
  }
  checkSkipped(*first.config);

  QByteArray written;
  try {
    written = oskro::ConfigSerializer(*first.config).serialize();
  } catch (const oskro::ConfigSerializationError&) {
    return 0;  // a value that was read but cannot be stored again is named, not written
  }
  Outcome second = read(oskro::ConfigSerializer::frame(written));
  if (second.error) fail("a written image does not read");
  if (!second.config->skippedElements.isEmpty() || second.config->checksumMismatch)
    fail("a written image reads with problems", second.config->skippedElements.join(QLatin1Char('\n')));
  const QByteArray again = oskro::ConfigSerializer(*second.config).serialize();
  if (again != written) fail("a written image does not write back the same");
  return 0;
}
