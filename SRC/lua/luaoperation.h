#pragma once
// What every engine operation that runs application code shares: the recovery point the panic
// handler jumps back to, the instruction budget, the saved drawing target and the current
// application. Internal to SRC/lua.

#include <csetjmp>

#include "lua/luaengine.h"

namespace Lua {

constexpr uint8_t DISABLED = 255;  // luaState after a panic: off until the program restarts

// The instruction budget of the running operation.
struct Budget {
    int32_t percent;  // instructionsPercent
    bool stopped;     // the budget stop fired: every further hook event ends the call
};

bool budgetStopped();
// One step of the instruction budget, as the count hook takes it (a long pattern match takes them
// too); raises the budget stop. Nothing unless the budget's hook is on L's thread.
void countBudgetStep(lua_State* L);

extern bool stopped;       // the budget stop fired in the running operation
extern int nesting;        // operations running, innermost last
extern int lastgc;         // the figure of the collector's last trace line
extern uint32_t openings;  // states opened so far

// Brackets one operation: saves the drawing target, the budget and the Lua stack top, counts the
// nesting depth and (with pushScript) pushes a current-application position; all are put back
// when it ends, whichever way the code inside ended.
class Operation {
public:
    explicit Operation(bool pushScript);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    void setCurrent(short position);

private:
    DisplayAdapter* savedLcd;
    Budget savedBudget;
    lua_State* state;
    int top;
    bool pushed;
};

// The body of a recovery point ran into a panic: the engine is disabled.
void recoverFromPanic();

// Runs body() under a recovery point: its result, or failValue after a panic. A panic jumps
// back here over body's frames, so a body holds no objects with destructors.
template<class Body> int underRecoveryPoint(int failValue, Body body)
{
    RecoveryPoint point;
    point.previous = global_lj;
    global_lj = &point;
    // Read after the jump: kept in memory, not in a register the jump restores.
    volatile int fail = failValue;
    volatile int result = 0;
    if (setjmp(point.buffer) == 0) {
        result = body();
    } else {
        recoverFromPanic();
        result = fail;
    }
    global_lj = point.previous;
    return result;
}

// Calls the function and nargs arguments on the stack for `app` in protected mode; an error is
// reported and sets the status (2, or 4 when the budget stopped it). 0 when it ran.
int callApp(AppData& app, int nargs, int nresults);
// The end of an application's turn: a failed application loses its functions, a healthy one
// keeps its peak load.
void endAppTurn(AppData& app);
// Error text of the value at idx: a string or a number as text, else empty; runs no Lua code.
const char* plainText(lua_State* L, int idx);
int positionOf(const AppData* app);

}  // namespace Lua
