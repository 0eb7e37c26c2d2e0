#pragma once
// The text configurations of the two open tossers sysops move from, read into a Migration.
#include <string>

#include "setup/migration/migration.h"

// A crashmail prefs file: AKA, SYSOP, INBOUND, OUTBOUND, NODE with AREAFIXINFO and REMOTESYSOP, AREA and
// LOCALAREA with EXPORT, DESCRIPTION, GROUP, KEEPNUM and KEEPDAYS.
Migration readCrashmailPrefs(const std::string& path);
// A fidoconfig file with its include files: address, sysop, inbound, outbound, link blocks (aka, passwords,
// packer, flavour), echoArea and localArea lines with their options and links.
Migration readFidoconfig(const std::string& path);
