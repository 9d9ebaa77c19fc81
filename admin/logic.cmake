# Widget-free logic of the console's pages: the counters and their report, the restrictions.
target_sources(tavolin_core PRIVATE
    Counters.cpp
    RestrictionRules.cpp
    RestrictionStore.cpp
)
