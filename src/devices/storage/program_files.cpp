#include "storage/program_files.h"

#include <cstdio>

namespace quentaro {

std::string logTimeText(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

void appendLogByte(std::string& out, unsigned char byte) {
    if (!isEscapedInLog(byte)) {
        out += static_cast<char>(byte);
        return;
    }
    char code[4];
    std::snprintf(code, sizeof code, "%%%02X", byte);
    out += code;
}

std::string logFieldText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        appendLogByte(out, static_cast<unsigned char>(c));
    }
    return out;
}

}  // namespace quentaro
