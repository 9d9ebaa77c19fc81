# Tests of the kiosk form's widget-free logic.
tavolin_test(money SOURCES tst_money.cpp)
tavolin_test(coinlogic SOURCES tst_coinlogic.cpp)
tavolin_test(creditclock SOURCES tst_creditclock.cpp)
tavolin_test(dailyrestart SOURCES tst_dailyrestart.cpp)
tavolin_test(printcharge SOURCES tst_printcharge.cpp)
tavolin_test(idleshow SOURCES tst_idleshow.cpp)
