// Native functions that scripts call by name: each is an object of a class implementing
// uiCalcFunc, registered during static initialisation. Values carry a type code: 0 none,
// 2 integer, 3 text (UTF-8).
#pragma once

#include <string>
#include <vector>

namespace diduvu {

enum ValueType { kTypeNone = 0, kTypeInt = 2, kTypeText = 3 };

struct qvValue {
    int type = kTypeNone;
    long long integer = 0;
    std::string text;
};

class uiCalcFunc {
public:
    virtual ~uiCalcFunc() = default;
    // Name of parameter index (-1: the result).
    virtual std::string ParamName(int index) const { return std::string(); }
    virtual int ParamCount() const = 0;
    // Type code of parameter index (-1: the result).
    virtual int TypeCode(int index) const = 0;
    virtual void Invoke(qvValue& result, const std::vector<qvValue>& args) = 0;
};

// Registers fn under name (a later registration of the name replaces it); fn must outlive its
// use (the updater's are static objects).
void RegisterNativeFunction(const std::string& name, uiCalcFunc* fn);
uiCalcFunc* FindNativeFunction(const std::string& name);
// Calls a registered function as a script would: false for an unknown name, a wrong number of
// arguments or an argument of the wrong type.
bool CallNativeFunction(const std::string& name, const std::vector<qvValue>& args, qvValue& result);

}  // namespace diduvu
