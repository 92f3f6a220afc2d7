#pragma once

#include "kumo/platform/FileUtils.h"

namespace kumo {

/// File access on the phone: relative directories are looked up inside the application's
/// resources (the bundle), absolute ones in the file system; the writable directory is
/// the user's documents directory; property lists convert to and from values.
class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    /// The documents directory, ending with '/'.
    std::string getWritablePath() const override;

    /// Dictionaries become MAP, arrays VECTOR, strings STRING, integers and booleans
    /// INTEGER (booleans as 1 or 0), reals DOUBLE; dates and data are left out.
    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;
    /// FLOAT and DOUBLE become reals, BOOLEAN a boolean, INTEGER an integer, STRING,
    /// VECTOR and MAP what they are; NONE, BYTE and INT_KEY_MAP values are left out.
    /// The file is replaced atomically. False, with a log line, when it was not written.
    bool writeToFile(ValueMap& dict, const std::string& fullPath) override;

protected:
    bool isFileExistInternal(const std::string& filePath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) override;
};

}  // namespace kumo
