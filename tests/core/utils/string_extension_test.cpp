/*
 * Checks that capitalize upper-cases the first letter and lower-cases the rest, non-ASCII letters
 * included, and that UiSoundPlayer::saveConfig returns a task that is already ready when it is
 * returned.
 */
#include "core/utils/string_extension.h"

#include <gtest/gtest.h>

#include "core/utils/ui_sound_player.h"
#include "support/await_sync.h"

TEST(StringExtension, Capitalize) {
  using oskro::StringExtension::capitalize;
  const std::vector<std::pair<QString, QString>> cases = {
      {"", ""}, {"a", "A"}, {"RPM", "Rpm"}, {"engine speed", "Engine speed"}, {"tPS Axis", "Tps axis"},
      {QString::fromUtf8("éTAT"), QString::fromUtf8("État")}};
  for (const auto& [in, out] : cases) EXPECT_EQ(capitalize(in), out) << in.toStdString();
}

TEST(UiSoundPlayer, SaveConfigCompletesAtOnce) {
  auto task = oskro::UiSoundPlayer::saveConfig();
  EXPECT_TRUE(task.isReady());
  oskro::test::awaitSync(std::move(task));
}
