/*
 * Keeps a table from names to function objects it does not own, and checks a call's arguments
 * against the function's own description before invoking it. The lock covers the table only, never
 * a running function.
 */
#include "outside/diduvu/uiCalcFunc.h"

#include <map>
#include <mutex>

namespace diduvu {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, uiCalcFunc*> functions;
};

// Built on first use: registrations run during static initialisation of other files.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void RegisterNativeFunction(const std::string& name, uiCalcFunc* fn) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A null function takes the name out of the table.
    if (fn)
        r.functions[name] = fn;
    else
        r.functions.erase(name);
}

uiCalcFunc* FindNativeFunction(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.functions.find(name);
    return it == r.functions.end() ? nullptr : it->second;
}

bool CallNativeFunction(const std::string& name, const std::vector<qvValue>& args, qvValue& result) {
    // The lock is released again before Invoke, so a native function may register or call others.
    uiCalcFunc* fn = FindNativeFunction(name);
    if (!fn || static_cast<int>(args.size()) != fn->ParamCount()) return false;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i].type != fn->TypeCode(static_cast<int>(i))) return false;
    // Reset only once the arguments have passed; a refused call leaves the caller's result as it
    // was.
    result = qvValue{};
    fn->Invoke(result, args);
    return true;
}

}  // namespace diduvu
