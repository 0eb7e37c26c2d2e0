/*
 * Holds the process's single RunState, created on the first call and shared by reference.
 */
#include "common/run_state.h"

RunState& runState() {
    static RunState state;
    return state;
}
