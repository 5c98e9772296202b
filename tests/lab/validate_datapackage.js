// Validates an export folder with the Frictionless reference libraries: the package against its
// profile, every row of every resource cast by its Table Schema (types, formats, constraints,
// primary keys), and every foreign key resolved. Composite foreign keys are also checked here,
// value by value, so that the result does not rest on how the library joins several fields.
// Prints one JSON object: {"valid": bool, "errors": [...], "rows": {resource: count},
// "foreignKeys": count of keys checked}. Usage: node validate_datapackage.js FOLDER
'use strict';
const path = require('path');
const {Package} = require('datapackage');

async function main(folder) {
  const errors = [];
  const rows = {};
  let foreignKeys = 0;
  const dataPackage = await Package.load(path.join(folder, 'datapackage.json'));
  if (!dataPackage.valid) for (const e of dataPackage.errors) errors.push('package: ' + e.message);
  const raw = {};
  for (const resource of dataPackage.resources) {
    const name = resource.name;
    if (!resource.valid) for (const e of resource.errors) errors.push(name + ': ' + e.message);
    if (!resource.tabular) errors.push(name + ': not tabular');
    try {
      // Cast row by row: an error names the row and the field.
      const table = await resource.table;
      const cast = await table.read({keyed: true, forceCast: true});
      rows[name] = cast.length;
      cast.forEach((row, i) => {
        if (row instanceof Error) {
          const detail = (row.errors || []).map((e) => e.message).join('; ');
          errors.push(name + ' row ' + (i + 2) + ': ' + row.message + (detail ? ': ' + detail : ''));
        }
      });
      raw[name] = await table.read({keyed: true, cast: false});
    } catch (e) {
      errors.push(name + ': ' + e.message + (e.errors ? ': ' + e.errors.map((x) => x.message).join('; ') : ''));
    }
  }
  for (const resource of dataPackage.resources) {
    const keys = (resource.descriptor.schema || {}).foreignKeys || [];
    if (keys.length === 0) continue;
    try {
      await resource.checkRelations();
    } catch (e) {
      errors.push(resource.name + ': ' + e.message);
    }
    for (const key of keys) {
      ++foreignKeys;
      const fields = [].concat(key.fields);
      const referenced = [].concat(key.reference.fields);
      const target = raw[key.reference.resource || resource.name] || [];
      const present = new Set(target.map((row) => JSON.stringify(referenced.map((f) => row[f]))));
      (raw[resource.name] || []).forEach((row, i) => {
        const values = fields.map((f) => row[f]);
        if (values.every((v) => v === '' || v === null)) return;
        if (!present.has(JSON.stringify(values)))
          errors.push(resource.name + ' row ' + (i + 2) + ': ' + fields.join('+') + ' ' +
                      JSON.stringify(values) + ' names no row of ' + key.reference.resource);
      });
    }
  }
  return {valid: errors.length === 0, errors, rows, foreignKeys};
}

main(process.argv[2]).then(
  (result) => {
    console.log(JSON.stringify(result));
    process.exit(result.valid ? 0 : 1);
  },
  (error) => {
    console.log(JSON.stringify({valid: false, errors: [String(error && error.stack || error)]}));
    process.exit(1);
  });
