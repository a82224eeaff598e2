#pragma once
// TEMP STUB until merge
#include <exception>
#include <string>
#include <string_view>
#include <iostream>
class Log {
public:
    template <class... A>
    static void Debug(std::string_view tag, std::string_view tmpl, const A&...) { std::cerr << tag << ": " << tmpl << "\n"; }
    static void Error(std::string_view tag, std::string_view msg, const std::exception*) { std::cerr << tag << ": " << msg << "\n"; }
};
