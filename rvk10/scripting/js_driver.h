#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace Rvk10::Scripts {

// The driver as the task scripts see it: the library's own C entries on one handle, with
// UTF-8 texts, byte vectors and broken-down times instead of the C forms.
class JSDriver {
public:
    using Bytes = std::vector<unsigned char>;

    explicit JSDriver(void *handle);

    void *handle() const { return m_handle; }

    int errorCode();
    std::string errorDescription();
    std::string errorRecommendation();
    void resetError();

    std::string getSingleSetting(const std::string &name);
    std::string getSettings();
    std::string version();

    void setParam(int id, bool value);
    void setParam(int id, unsigned int value);
    void setParam(int id, double value);
    void setParam(int id, const std::string &value);
    void setParam(int id, const Bytes &value);
    void setParam(int id, const std::tm &value);
    void setNonPrintableParam(int id, bool value);
    void setNonPrintableParam(int id, unsigned int value);
    void setNonPrintableParam(int id, double value);
    void setNonPrintableParam(int id, const std::string &value);
    void setNonPrintableParam(int id, const Bytes &value);
    void setNonPrintableParam(int id, const std::tm &value);
    void setUserParam(int id, bool value);
    void setUserParam(int id, unsigned int value);
    void setUserParam(int id, double value);
    void setUserParam(int id, const std::string &value);
    void setUserParam(int id, const Bytes &value);
    void setUserParam(int id, const std::tm &value);

    bool getParamBool(int id);
    unsigned int getParamInt(int id);
    double getParamDouble(int id);
    std::string getParamStr(int id);
    Bytes getParamByteArray(int id);
    std::tm getParamDateTime(int id);
    bool isParamAvailable(int id);

    int logWrite(const std::string &tag, int level, const std::string &message);
    int changeLabel(const std::string &label);
    void enableAutoCliche();
    void disableAutoCliche();
    int resetParams();

    // The operations without arguments: the C entry of the name (see script_operations.h).
    using Operation = int (*)(void *handle);
    int run(Operation entry) { return entry(m_handle); }

private:
    void *m_handle;
};

}
