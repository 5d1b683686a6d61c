#pragma once
// LOGTUK.CNF files, and a small log, shared by the tests that run the whole program.

#include <string>

namespace testing_configs {

// A BBS with the console and two radio ports, VHF and UHF.
inline const std::string config_3_ports =
    "Q1BBS  le BBS du club\r\n"
    "Console,Clavier\r\n"
    "VHF,144.650 MHz\r\n"
    "UHF,430 MHz\r\n"
    "***\r\n"
    "OUI\r\n";

// Three ports, @, A and B, shown on the console, under another BBS.
inline const std::string sound_config =
    "Q9BBS Livre de bord\r\nConsole,Clavier\r\nVHF,144.650 MHz\r\nUHF,430 MHz\r\n***\r\nOUI\r\n";

// One session on each of ports @ and A.
inline const std::string log_2_ports =
    "121410000001C@ SYSOP\r\n"
    "121410050001XB\r\n"
    "121411000002CA Q1ABC-1\r\n"
    "121411300002XD Q1ABC\r\n";

}  // namespace testing_configs
