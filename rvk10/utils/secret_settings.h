#pragma once

namespace Rvk10::Utils {

// The device settings that hold a secret (a password or a key): those whose caption in the
// protocol 5.0 settings catalogue names one, whatever the model (a setting's number means the
// same on every model). Their values never reach a log: not in the parameters of a call, not
// in a JSON task or answer, not in the bytes of a command or an answer.
class SecretSettings {
public:
    static bool isSecret(long long number);
    // Whether a caption names a password or a key (a word beginning with "пароль" or "ключ").
    static bool isSecretCaption(const wchar_t *caption);
};

}
