// The game executable's HttpExchange (app/HttpExchange.h): the module
// swaystack-http.so beside the executable, loaded at the first request.
#include "app/HttpExchange.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {
struct Loaded {
    const HttpFunctions* functions = nullptr;
    std::string error;  // why there are none
};

const Loaded& Module() {
    static const Loaded loaded = [] {
        Loaded l;
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::string path = ec ? std::string(SWAYSTACK_HTTP_MODULE) : (self.parent_path() / SWAYSTACK_HTTP_MODULE).string();
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* get = module ? reinterpret_cast<const HttpFunctions* (*)()>(dlsym(module, "swaystack_http_functions")) : nullptr;
        if (get) l.functions = get();
        if (!l.functions) {
            const char* why = dlerror();
            l.error = "cannot load the network client (" + path + "): " + (why ? why : "no client in it");
        }
        return l;
    }();  // a function-local static: loaded once, whichever thread asks first
    return loaded;
}
}  // namespace

bool HttpOriginUsable(const std::string& origin) {
    // Without the module, the request says why it cannot be made.
    return !Module().functions || Module().functions->originUsable(origin);
}

HttpReply HttpExchange(const std::string& origin, int timeoutMs, const std::string& method, const std::string& path,
                       const std::string& body) {
    if (const HttpFunctions* f = Module().functions) return f->exchange(origin, timeoutMs, method, path, body);
    HttpReply reply;
    reply.error = Module().error;
    return reply;
}

std::string HttpQueryValue(const std::string& value) {
    if (const HttpFunctions* f = Module().functions) return f->queryValue(value);
    return value;
}
