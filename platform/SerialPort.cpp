// Gives the seam's signals a home: moc output for SerialPort.h is compiled with this file.
#include "platform/SerialPort.h"
