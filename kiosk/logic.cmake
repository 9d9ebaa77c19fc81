# Widget-free logic of the kiosk form: coin framing, credit, happy hour, the credit clock.
target_sources(tavolin_core PRIVATE
    CoinMessages.cpp
    Bonificacio.cpp
    Credit.cpp
    CreditClock.cpp
    DailyRestart.cpp
    PrintCharge.cpp
    IdleShow.cpp
)
