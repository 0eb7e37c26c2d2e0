#pragma once
// Errors found in a text configuration, each as "FILE:LINE: message".
#include <string>
#include <vector>

class Diagnostics {
public:
    explicit Diagnostics(std::string fileName) : fileName_(std::move(fileName)) {}

    void error(unsigned line, const std::string& message);
    [[nodiscard]] bool empty() const { return messages_.empty(); }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::string fileName_;
    std::vector<std::string> messages_;
};
