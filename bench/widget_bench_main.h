#pragma once

// The main of a benchmark program that measures widgets: offscreen, with the application's
// icon font, as the window runs.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>

#include "components/icons/icons.h"

namespace oskro::bench {

inline int runWidgetBenchmarks(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (const QString error = loadIconFont(); !error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace oskro::bench
