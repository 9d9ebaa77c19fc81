#pragma once

// The main of a benchmark that needs a QApplication: offscreen unless a platform is chosen, and
// without logging (the offscreen platform warns at every raise; logging is not what is measured).

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace tavolin::bench {

inline int runWidgetsBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tavolin::bench
