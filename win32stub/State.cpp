// The stand-in's one state, its call record and its reset.
#include "StubState.h"

namespace stub {
namespace detail {

State& S() {
    static State state;
    return state;
}

size_t Record(std::string name, std::initializer_list<uintptr_t> args,
              std::vector<std::string> texts) {
    State& s = S();
    s.calls.push_back(Call{std::move(name), std::vector<uintptr_t>(args), std::move(texts), 0});
    // Taken before the hook runs, so it still names this call when the hook has recorded more.
    const size_t index = s.calls.size() - 1;
    if (s.callHook && !s.inHook) {
        const Call call = s.calls[index];  // the hook may add calls and move the list
        // Calls made inside the hook are recorded but do not start it again, which could recurse
        // without end.
        s.inHook = true;
        s.callHook(call);
        s.inHook = false;
    }
    return index;
}

void Violation(std::string what) { S().violations.push_back(std::move(what)); }

}  // namespace detail

using detail::S;

void Reset() {
    // The hook and the violations go with the calls, so a hook has to be set after this.
    S() = detail::State{};
}

const std::vector<Call>& Calls() { return S().calls; }

std::vector<Call> CallsTo(std::string_view name) {
    std::vector<Call> found;
    for (const Call& c : S().calls) {
        if (c.name == name) found.push_back(c);
    }
    return found;
}

std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const Call& c : S().calls) names.push_back(c.name);
    return names;
}

// Goes through Record, so an event stands in order among the platform calls and reaches the hook.
void Note(std::string event) { detail::Record(std::move(event), {}); }

void SetCallHook(std::function<void(const Call&)> hook) { S().callHook = std::move(hook); }

const std::vector<std::string>& Violations() { return S().violations; }

}  // namespace stub
