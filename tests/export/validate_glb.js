// Prints the validator's counts for one .glb and lists its errors; exit 0 only for no errors.
const validator = require('gltf-validator');
const fs = require('fs');
const bytes = new Uint8Array(fs.readFileSync(process.argv[2]));
validator.validateBytes(bytes, {maxIssues: 100}).then((report) => {
  const i = report.issues;
  console.log(`errors ${i.numErrors} warnings ${i.numWarnings} infos ${i.numInfos} hints ${i.numHints}`);
  for (const m of i.messages) if (m.severity === 0) console.log(`${m.code} ${m.pointer || ''} ${m.message}`);
  process.exit(i.numErrors === 0 ? 0 : 1);
}).catch((e) => {
  console.log(`validator failed: ${e}`);
  process.exit(2);
});
