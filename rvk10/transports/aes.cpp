#include "transports/aes.h"

#include <cstring>
#include <memory>
#include <openssl/evp.h>
#include <vector>

namespace Rvk10::Utils {

namespace {

// The S-box of FIPS-197, computed: the multiplicative inverse in GF(2^8) followed by the
// affine transformation.
const BYTE *sbox()
{
    static const std::vector<BYTE> table = [] {
        std::vector<BYTE> box(256);
        BYTE p = 1;
        BYTE q = 1;
        do {
            p = static_cast<BYTE>(p ^ (p << 1) ^ (p & 0x80 ? 0x1B : 0));
            q ^= static_cast<BYTE>(q << 1);
            q ^= static_cast<BYTE>(q << 2);
            q ^= static_cast<BYTE>(q << 4);
            if (q & 0x80)
                q ^= 0x09;
            const auto rotl = [](BYTE x, int s) { return static_cast<BYTE>((x << s) | (x >> (8 - s))); };
            box[p] = static_cast<BYTE>(q ^ rotl(q, 1) ^ rotl(q, 2) ^ rotl(q, 3) ^ rotl(q, 4) ^ 0x63);
        } while (p != 1);
        box[0] = 0x63;
        return box;
    }();
    return table.data();
}

WORD subWord(WORD word)
{
    const BYTE *box = sbox();
    return static_cast<WORD>(box[word >> 24]) << 24 | static_cast<WORD>(box[(word >> 16) & 0xFF]) << 16 |
           static_cast<WORD>(box[(word >> 8) & 0xFF]) << 8 | box[word & 0xFF];
}

bool validKeySize(int keysize)
{
    return keysize == 128 || keysize == 192 || keysize == 256;
}

const EVP_CIPHER *cipher(int keysize, const char *mode)
{
    const std::string name = std::string("AES-") + std::to_string(keysize) + "-" + mode;
    return EVP_get_cipherbyname(name.c_str());
}

// The key bytes are the schedule's first words.
std::vector<BYTE> keyOf(const WORD key[], int keysize)
{
    std::vector<BYTE> bytes(static_cast<std::size_t>(keysize / 8));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(key[i / 4] >> (24 - 8 * (i % 4)));
    return bytes;
}

struct Context {
    Context() : ctx(EVP_CIPHER_CTX_new()) {}
    ~Context() { EVP_CIPHER_CTX_free(ctx); }
    EVP_CIPHER_CTX *ctx;
};

// One pass of a mode without padding; false when the cipher cannot be set up.
bool run(const char *mode, bool encrypt, const BYTE in[], std::size_t length, BYTE out[], const BYTE key[], int keysize,
         const BYTE iv[])
{
    const EVP_CIPHER *kind = cipher(keysize, mode);
    if (!kind)
        return false;
    Context c;
    if (!c.ctx || EVP_CipherInit_ex(c.ctx, kind, nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(c.ctx, 0);
    int written = 0;
    if (length > 0 && EVP_CipherUpdate(c.ctx, out, &written, in, static_cast<int>(length)) != 1)
        return false;
    int last = 0;
    return EVP_CipherFinal_ex(c.ctx, out + written, &last) == 1;
}

bool validMacLength(WORD mac_len)
{
    return mac_len >= 4 && mac_len <= 16 && mac_len % 2 == 0;
}

// CCM encryption through OpenSSL; the ciphertext, then the tag.
bool ccmEncrypt(const BYTE payload[], WORD payload_len, const BYTE assoc[], unsigned short assoc_len, const BYTE nonce[],
                unsigned short nonce_len, BYTE out[], WORD mac_len, const BYTE key[], int keysize)
{
    const EVP_CIPHER *kind = cipher(keysize, "CCM");
    Context c;
    int length = 0;
    if (!kind || !c.ctx || EVP_EncryptInit_ex(c.ctx, kind, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_CCM_SET_IVLEN, nonce_len, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_CCM_SET_TAG, static_cast<int>(mac_len), nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key, nonce) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &length, nullptr, static_cast<int>(payload_len)) != 1)
        return false;
    if (assoc_len > 0 && EVP_EncryptUpdate(c.ctx, nullptr, &length, assoc, assoc_len) != 1)
        return false;
    BYTE empty = 0;
    if (EVP_EncryptUpdate(c.ctx, payload_len ? out : &empty, &length, payload_len ? payload : &empty,
                          static_cast<int>(payload_len)) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, out + payload_len, &length) != 1)
        return false;
    return EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_CCM_GET_TAG, static_cast<int>(mac_len), out + payload_len) == 1;
}

}

void aes_key_setup(const BYTE key[], WORD w[], int keysize)
{
    if (!validKeySize(keysize))
        return;
    const int nk = keysize / 32;
    const int words = 4 * (nk + 7);
    for (int i = 0; i < nk; ++i)
        w[i] = static_cast<WORD>(key[4 * i]) << 24 | static_cast<WORD>(key[4 * i + 1]) << 16 |
               static_cast<WORD>(key[4 * i + 2]) << 8 | key[4 * i + 3];
    WORD rcon = 0x01;
    for (int i = nk; i < words; ++i) {
        WORD temp = w[i - 1];
        if (i % nk == 0) {
            temp = subWord((temp << 8) | (temp >> 24)) ^ (rcon << 24);
            rcon = (rcon << 1) ^ (rcon & 0x80 ? 0x1B : 0);
        } else if (nk > 6 && i % nk == 4) {
            temp = subWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
}

void aes_encrypt(const BYTE in[], BYTE out[], const WORD key[], int keysize)
{
    if (validKeySize(keysize))
        run("ECB", true, in, AES_BLOCK_SIZE, out, keyOf(key, keysize).data(), keysize, nullptr);
}

void aes_decrypt(const BYTE in[], BYTE out[], const WORD key[], int keysize)
{
    if (validKeySize(keysize))
        run("ECB", false, in, AES_BLOCK_SIZE, out, keyOf(key, keysize).data(), keysize, nullptr);
}

int aes_encrypt_cbc(const BYTE in[], std::size_t in_len, BYTE out[], const WORD key[], int keysize, const BYTE iv[])
{
    if (in_len % AES_BLOCK_SIZE != 0)
        return 0;
    if (in_len > 0 && validKeySize(keysize))
        run("CBC", true, in, in_len, out, keyOf(key, keysize).data(), keysize, iv);
    return 1;
}

int aes_decrypt_cbc(const BYTE in[], std::size_t in_len, BYTE out[], const WORD key[], int keysize, const BYTE iv[])
{
    if (in_len % AES_BLOCK_SIZE != 0)
        return 0;
    if (in_len > 0 && validKeySize(keysize))
        run("CBC", false, in, in_len, out, keyOf(key, keysize).data(), keysize, iv);
    return 1;
}

int aes_encrypt_cbc_mac(const BYTE in[], std::size_t in_len, BYTE out[], const WORD key[], int keysize, const BYTE iv[])
{
    if (in_len % AES_BLOCK_SIZE != 0)
        return 0;
    std::vector<BYTE> blocks(in_len);
    if (in_len > 0 && validKeySize(keysize)) {
        run("CBC", true, in, in_len, blocks.data(), keyOf(key, keysize).data(), keysize, iv);
        std::memcpy(out, blocks.data() + in_len - AES_BLOCK_SIZE, AES_BLOCK_SIZE);
    }
    return 1;
}

void increment_iv(BYTE iv[], int counter_size)
{
    for (int i = AES_BLOCK_SIZE - 1; i >= AES_BLOCK_SIZE - counter_size && i >= 0; --i) {
        if (++iv[i] != 0)
            break;
    }
}

void aes_encrypt_ctr(const BYTE in[], std::size_t in_len, BYTE out[], const WORD key[], int keysize, const BYTE iv[])
{
    if (in_len > 0 && validKeySize(keysize))
        run("CTR", true, in, in_len, out, keyOf(key, keysize).data(), keysize, iv);
}

void aes_decrypt_ctr(const BYTE in[], std::size_t in_len, BYTE out[], const WORD key[], int keysize, const BYTE iv[])
{
    aes_encrypt_ctr(in, in_len, out, key, keysize, iv);
}

int aes_encrypt_ccm(const BYTE payload[], WORD payload_len, const BYTE assoc[], unsigned short assoc_len,
                    const BYTE nonce[], unsigned short nonce_len, BYTE out[], WORD *out_len, WORD mac_len,
                    const BYTE key_str[], int keysize)
{
    if (!validMacLength(mac_len) || nonce_len < 7 || nonce_len > 13 || assoc_len >= 32768 || !validKeySize(keysize))
        return 0;
    if (!ccmEncrypt(payload, payload_len, assoc, assoc_len, nonce, nonce_len, out, mac_len, key_str, keysize))
        return 0;
    *out_len = payload_len + mac_len;
    return 1;
}

int aes_decrypt_ccm(const BYTE ciphertext[], WORD ciphertext_len, const BYTE assoc[], unsigned short assoc_len,
                    const BYTE nonce[], unsigned short nonce_len, BYTE plaintext[], WORD *plaintext_len, WORD mac_len,
                    int *mac_auth, const BYTE key_str[], int keysize)
{
    if (mac_len >= ciphertext_len || !validMacLength(mac_len) || nonce_len < 7 || nonce_len > 13 ||
        !validKeySize(keysize))
        return 0;
    const WORD length = ciphertext_len - mac_len;
    // The payload is the counter mode from counter block 1: flags (the length field size less
    // one), the nonce, the counter.
    BYTE counter[AES_BLOCK_SIZE] = {};
    counter[0] = static_cast<BYTE>(15 - nonce_len - 1);
    std::memcpy(counter + 1, nonce, nonce_len);
    counter[AES_BLOCK_SIZE - 1] = 1;
    if (length > 0 && !run("CTR", true, ciphertext, length, plaintext, key_str, keysize, counter))
        return 0;
    *plaintext_len = length;
    if (mac_auth) {
        std::vector<BYTE> again(ciphertext_len);
        const bool made = ccmEncrypt(plaintext, length, assoc, assoc_len, nonce, nonce_len, again.data(), mac_len, key_str,
                                     keysize);
        *mac_auth = made && std::memcmp(again.data() + length, ciphertext + length, mac_len) == 0 ? 1 : 0;
        if (!*mac_auth && length > 0)
            std::memset(plaintext, 0, length);
    }
    return 1;
}

void xor_buf(const BYTE in[], BYTE out[], std::size_t len)
{
    for (std::size_t i = 0; i < len; ++i)
        out[i] ^= in[i];
}

}
