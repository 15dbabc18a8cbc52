// The program as emscripten builds it (quarn.js): a factory of instances.
export default function create_quarn(settings: object): Promise<unknown>;
