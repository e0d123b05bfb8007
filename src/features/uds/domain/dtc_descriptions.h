#pragma once

#include <QString>
#include <string_view>
#include <vector>

namespace oskro::uds {

// The transmission module's fault codes, keyed by the three DTC bytes as six lower-case
// hexadecimal digits, with their English descriptions.
std::size_t dtcTableSize();
bool isKnownDtc(std::string_view code);
// The description of the code; empty for a code missing from the table or without a text.
QString dtcDescription(const QString& code);
// Codes of the table that have no description text.
std::vector<QString> dtcCodesWithoutDescription();

}  // namespace oskro::uds
