/*
 * Turns a field's kind and limits into a short phrase for the user. whatKeyTakes words the kinds
 * it knows itself and passes the rest to whatFieldTakes, whose own default is an empty string. A
 * kind named in neither switch therefore yields an empty text.
 */
#include "setup/text_config/field_meaning.h"

std::string whatFieldTakes(const StoredField& f) {
    switch (f.kind) {
        case FieldKind::flag:
        case FieldKind::invertedFlag: return "true or false";
        case FieldKind::number:
        case FieldKind::signedNumber:
            // The prefix appears when zero lies outside the range but is still accepted: limits 10
            // and 99 with zeroAllowed give "0 or 10 to 99", while limits 0 and 99 give "0 to 99".
            return (f.zeroAllowed && f.minValue > 0 ? "0 or " : "") + std::to_string(f.minValue) + " to " +
                   std::to_string(f.maxValue);
        case FieldKind::text:
        case FieldKind::directory: return "a text of up to " + std::to_string(f.maxValue) + " characters";
        case FieldKind::choice: {
            std::string names;
            for (const Choice& c : f.choices) names += (names.empty() ? "'" : ", '") + std::string(c.name) + "'";
            return names;
        }
        case FieldKind::akaAddress:
        case FieldKind::address: return "an address \"zone:net/node[.point]\"";
        default: return {};
    }
}

std::string whatKeyTakes(const StoredField& f) {
    switch (f.kind) {
        // Handled here before the fallback, because whatFieldTakes words this kind like a plain
        // address, without the fakenet part.
        case FieldKind::akaAddress: return "an address \"zone:net/node[.point][-fakenet]\"";
        case FieldKind::time: return "a UTC date-time";
        case FieldKind::akaRef:
            return std::string("an own address, or its AKA number (0 the main address)") +
                   (f.mask != 0 ? ", or 'auto'" : "");
        case FieldKind::akaSet: return "a list of own addresses or AKA numbers";
        case FieldKind::groupLetter: return "a group letter, A to Z";
        case FieldKind::groupSet: return "group letters A to Z, as \"ABC\"";
        case FieldKind::securityFlags: return "a list of flags A1 to D8";
        case FieldKind::numberSet: return "a list of numbers 1 to 8";
        case FieldKind::marker: return "true or false";
        default: return whatFieldTakes(f);
    }
}
