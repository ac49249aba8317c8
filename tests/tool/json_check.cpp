// Exits with 0 when standard input holds exactly one JSON document; otherwise
// prints the parser's message and exits with 1. Used by the tool's tests.
#include <iostream>

#include <nlohmann/json.hpp>

int main() {
    try {
        const nlohmann::json document = nlohmann::json::parse(std::cin);
        static_cast<void>(document);
    } catch (const nlohmann::json::parse_error& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
