#pragma once
#include <stdexcept>

// An exception thrown on the Java side of the Android application (or a class that could not
// be found there), carried over into the game with the Java text as its message.
class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
