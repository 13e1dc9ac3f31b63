#!/usr/bin/env node
// Runs the S3-compatible test store on loopback until its standard input closes or it is signalled.
// Usage: node --openssl-legacy-provider serve.js --dir DIR [--port N] [--bucket NAME]...
// (the store makes its listing continuation tokens with DES, which OpenSSL 3 keeps in its legacy provider)
// The key pair it accepts (besides the store's built-in one) comes from the environment variables
// QUIRE_STORE_ACCESS_KEY and QUIRE_STORE_SECRET_KEY. Requests are signature-checked: a request signed
// with any other secret is answered 403 SignatureDoesNotMatch.
// Once it accepts connections it prints "listening <port>" as its first line.
'use strict';
const path = require('path');
const S3rver = require('@20minutes/s3rver');
const AWSAccount = require('@20minutes/s3rver/lib/models/account');

const args = process.argv.slice(2);
let dir = null;
let port = 0;
const buckets = [];
for (let i = 0; i < args.length; i++) {
  const value = args[i + 1];
  if (args[i] === '--dir') { dir = value; i++; }
  else if (args[i] === '--port') { port = Number(value); i++; }
  else if (args[i] === '--bucket') { buckets.push({ name: value, configs: [] }); i++; }
  else { console.error(`serve.js: unknown argument ${args[i]}`); process.exit(2); }
}
if (!dir) { console.error('serve.js: --dir is needed'); process.exit(2); }

const accessKey = process.env.QUIRE_STORE_ACCESS_KEY;
const secretKey = process.env.QUIRE_STORE_SECRET_KEY;
if (accessKey && secretKey) AWSAccount.DUMMY_ACCOUNT.createKeyPair(accessKey, secretKey);

const server = new S3rver({
  address: '127.0.0.1',
  port,
  silent: true,
  directory: path.resolve(dir),
  configureBuckets: buckets,
  allowMismatchedSignatures: false,
});
server.run().then((address) => {
  process.stdout.write(`listening ${address.port}\n`);
}, (err) => {
  console.error(`serve.js: ${err.message}`);
  process.exit(1);
});
const stop = () => server.close().finally(() => process.exit(0));
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdin.on('end', stop);
process.stdin.resume();
