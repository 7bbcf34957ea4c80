#pragma once

#include <cstddef>
#include <cstdint>

// AES (FIPS-197) with the CBC and CTR modes (NIST SP 800-38A), CBC-MAC and CCM
// (NIST SP 800-38C), over OpenSSL. C-style: caller-owned buffers, integer results, nothing
// thrown or logged. A key schedule holds up to 60 words; key sizes are 128, 192 or 256 bits.
namespace Rvk10::Utils {

using BYTE = std::uint8_t;
using WORD = std::uint32_t;

constexpr int AES_BLOCK_SIZE = 16;

// The expanded key of FIPS-197 (words made from four key bytes, most significant first). A
// key size other than 128, 192 or 256 leaves the schedule as it was.
void aes_key_setup(const BYTE key[], WORD w[], int keysize);
void aes_encrypt(const BYTE in[], BYTE out[], const WORD key[], int keysize);
void aes_decrypt(const BYTE in[], BYTE out[], const WORD key[], int keysize);

// 0 (nothing written) when the length is not a multiple of 16, else 1.
int aes_encrypt_cbc(const BYTE in[], std::size_t in_len, BYTE out[], const WORD key[], int keysize, const BYTE iv[]);
int aes_decrypt_cbc(const BYTE in[], std::size_t in_len, BYTE out[], const WORD key[], int keysize, const BYTE iv[]);
// The MAC is the last CBC block; 0 when the length is not a multiple of 16.
int aes_encrypt_cbc_mac(const BYTE in[], std::size_t in_len, BYTE out[], const WORD key[], int keysize, const BYTE iv[]);

// Adds one to the last counter_size bytes of the block, big-endian, the carry kept in them.
void increment_iv(BYTE iv[], int counter_size);
// The whole 16-byte block is the big-endian counter; decryption is the same operation.
void aes_encrypt_ctr(const BYTE in[], std::size_t in_len, BYTE out[], const WORD key[], int keysize, const BYTE iv[]);
void aes_decrypt_ctr(const BYTE in[], std::size_t in_len, BYTE out[], const WORD key[], int keysize, const BYTE iv[]);

// out = ciphertext and MAC. 0 for a MAC length other than 4, 6, ... 16, a nonce length
// outside 7..13, associated data of 32768 bytes or more.
int aes_encrypt_ccm(const BYTE payload[], WORD payload_len, const BYTE assoc[], unsigned short assoc_len,
                    const BYTE nonce[], unsigned short nonce_len, BYTE out[], WORD *out_len, WORD mac_len,
                    const BYTE key_str[], int keysize);
// 0 when the MAC length is not below the input length. With mac_auth the MAC is checked: 1
// when it matches, else 0 and the plaintext zero-filled.
int aes_decrypt_ccm(const BYTE ciphertext[], WORD ciphertext_len, const BYTE assoc[], unsigned short assoc_len,
                    const BYTE nonce[], unsigned short nonce_len, BYTE plaintext[], WORD *plaintext_len, WORD mac_len,
                    int *mac_auth, const BYTE key_str[], int keysize);

void xor_buf(const BYTE in[], BYTE out[], std::size_t len);

}
