/*
 * Counts the leading non-empty rules; a full table gives 128.
 */
#include "config/records/pack_rules_file.h"

int packRulesInUse(const PackRulesFile& file) {
    int count = 0;
    while (count < kPackRuleCount && file.rules[count].text[0] != '\0') ++count;
    return count;
}
