# Widget-free logic of the console's pages: the counters and their report.
target_sources(tavolin_core PRIVATE
    Counters.cpp
)
